// The soak program: see soak_run.h for what one run does. Exit status 0 when every check
// passed, 1 when one failed, 2 for a wrong command line, 3 when the tool could not start.
#include "soak_options.h"
#include "soak_run.h"
#include "theme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The soak needs no screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvento"));
    // The summary comes after the window has closed.
    QApplication::setQuitOnLastWindowClosed(false);
    int exitStatus = 0;
    const std::optional<SoakOptions> options =
        ParseSoakOptions(QApplication::arguments(), exitStatus);
    if (!options) {
        return exitStatus;
    }
    ApplyTheme(app);

    SoakRun run(*options);
    QObject::connect(&run, &SoakRun::finished, &app, &QApplication::exit);
    if (!run.start()) {
        return 3;
    }
    return QApplication::exec();
}
