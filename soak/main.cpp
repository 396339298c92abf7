// The soak program: see soak_run.h for what one run does. Exit status 0 when every check
// passed, 1 when one failed, 2 for a wrong command line, 3 when the tool could not start.
#include "soak_options.h"
#include "soak_run.h"
#include "theme.h"

#include <QApplication>
#include <optional>

namespace {

// Closing the tool's window asks the application to quit; the soak closes it on purpose and
// reports after that, so only the soak's own verdict ends the program.
class QuitRequestsIgnored : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return event->type() == QEvent::Quit || QObject::eventFilter(watched, event);
    }
};

} // namespace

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
        parseSoakOptions(QApplication::arguments(), exitStatus);
    if (!options) {
        return exitStatus;
    }
    applyTheme(app);

    QuitRequestsIgnored quitRequestsIgnored;
    app.installEventFilter(&quitRequestsIgnored);
    SoakRun run(*options);
    std::optional<int> verdict;
    QObject::connect(&run, &SoakRun::finished, &app, [&verdict](int status) {
        verdict = status;
        QApplication::exit(status);
    });
    if (!run.start()) {
        return 3;
    }
    QApplication::exec();
    if (!verdict) {
        qCritical("soak: the program ended before the soak's report; nothing was checked");
        return 1;
    }
    return *verdict;
}
