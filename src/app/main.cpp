#include "close_on_signal.h"
#include "frame_trace.h"
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"
#include "theme.h"
#include "tool_command_line.h"
#include "window_language.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart; // for CALVENTO_REPORT_SHOWN below
    sinceStart.start();
    // Read before QApplication exists: help, version and usage errors need no display.
    const ToolCommandLine commandLine(argumentsOf(argc, argv));
    if (!commandLine.runsWindow()) {
        const QCoreApplication app(argc, argv);
        return commandLine.finish();
    }
    // Opened before any display is needed: a trace that cannot be written is said at once.
    FrameTrace trace; // outlives the window and its port, which write into it
    if (const QString &file = commandLine.options().traceFile; !file.isEmpty()) {
        QString error;
        if (!trace.open(file, &error)) {
            std::fprintf(stderr, "calvento: cannot open the trace file %s: %s\n", qPrintable(file),
                         qPrintable(error));
            return 1;
        }
    }

    QApplication app(argc, argv);
    // The application's name, not a display name: Qt would append that to the caption.
    QApplication::setApplicationName(QStringLiteral("Calvento"));
    // Desktops match the window to its desktop entry, icon and AppStream data by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.calvento.Calvento"));
    applyTheme(app);
    installWindowLanguage(app, commandLine.options().language);

    TForm1 Form1;
    if (trace.isOpen()) {
        Form1.portUnit().setTrace(&trace);
    }
    TForm2 Form2(&Form1);
    TForm3 Form3(&Form1);
    TForm4 Form4;
    Form1.AttachDialogs(&Form2, &Form3, &Form4);
    Form1.setRequestedPort(commandLine.options().port);

    CloseOnSignal closeOnSignal(Form1);
    Form1.show();
    // The start-up benchmark times the program by this line: milliseconds from the first line
    // of main() until show() has returned (the port probe and the opening run inside it).
    if (qEnvironmentVariableIsSet("CALVENTO_REPORT_SHOWN")) {
        std::printf("shown %.3f\n", double(sinceStart.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
    }
    return QApplication::exec();
}
