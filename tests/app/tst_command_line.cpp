/*
 * Tests the three built programs as child processes with no display: the exit status, standard
 * output and standard error for help, version and usage errors. It also parses the window
 * program's command line in-process to show that Qt's own options pass through. Last, it runs the
 * window program offscreen against two virtual heaters, with a temporary configuration. It checks
 * which heater is polled, that a SIGTERM ends the program with status 0, and which port is left
 * stored.
 */
#include "calvento_version.h"
#include "heater_commands.h"
#include "tool_command_line.h"
#include "virtual_heater.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

namespace {

// The paths are fixed when this test is compiled, so the three programs must already be built
// under CALVENTO_BINARY_DIR.
const QString kTool = QStringLiteral(CALVENTO_BINARY_DIR "/bin/calvento");
const QString kHeater = QStringLiteral(CALVENTO_BINARY_DIR "/bin/virtual-heater");
const QString kCli = QStringLiteral(CALVENTO_BINARY_DIR "/bin/calvento-cli");

// No display of any kind, and no platform chosen: a program that reached for a window here
// would abort, so a clean exit shows it never did.
QProcessEnvironment withoutDisplay()
{
    // The rest of the user's environment is kept, so the programs still find their libraries and
    // settings; only the display variables are dropped.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    return env;
}

} // namespace

// The command lines of the window program, the virtual heater and calvento-cli, run as the
// user would.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void printsAndExits_data()
    {
        const auto version = [](const char *program) {
            // For example, calvento at version V must print exactly "calvento V" and a newline.
            // The trailing newline is what makes printsAndExits compare the whole output.
            return QStringLiteral("%1 %2\n").arg(QLatin1String(program), kCalventoVersion);
        };
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output"); // in standard output, or exactly it for a version
        QTest::addColumn<QString>("error");  // in standard error; empty: nothing there at all

        // A help row passes when standard output starts with "Usage: " and contains this fragment.
        QTest::newRow("tool --help")
            << kTool << QStringList{"--help"} << 0 << "--port <port>" << QString();
        QTest::newRow("tool -h") << kTool << QStringList{"-h"} << 0 << "--version" << QString();
        QTest::newRow("tool --version")
            << kTool << QStringList{"--version"} << 0 << version("calvento") << QString();
        // Qt's options, one with its value after '=', are skipped before -v, which acts as
        // --version.
        QTest::newRow("tool, Qt options before --version")
            << kTool << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse", "-v"}
            << 0 << version("calvento") << QString();
        // Status 2 marks a usage error; the message is followed by the full usage.
        QTest::newRow("tool unknown option") << kTool << QStringList{"--bogus"} << 2 << QString()
                                             << "calvento: Unknown option 'bogus'.\n\nUsage: ";
        // --help does not hide an unknown option: the error wins and the status is 2.
        QTest::newRow("tool unknown option after --help")
            << kTool << QStringList{"--help", "--bogus"} << 2 << QString() << "'bogus'";
        QTest::newRow("tool stray argument")
            << kTool << QStringList{"COM3"} << 2 << QString() << "Unexpected argument 'COM3'";
        QTest::newRow("tool --port without a value")
            << kTool << QStringList{"--port"} << 2 << QString() << "Missing value after '--port'";
        // COM0, COM256 and the leading zero in COM07 are all refused, while COM3, COM5, COM12 and
        // COM200 are accepted elsewhere in this test.
        QTest::newRow("tool --port COM0")
            << kTool << QStringList{"--port", "COM0"} << 2 << QString() << "not 'COM0'";
        QTest::newRow("tool --port COM256")
            << kTool << QStringList{"--port=COM256"} << 2 << QString() << "not 'COM256'";
        QTest::newRow("tool --port COM07")
            << kTool << QStringList{"--port", "COM07"} << 2 << QString() << "not 'COM07'";
        QTest::newRow("tool --port a device") << kTool << QStringList{"--port", "/dev/ttyUSB0"} << 2
                                              << QString() << "not '/dev/ttyUSB0'";
        // A valid port with --version still only prints the version and exits 0.
        QTest::newRow("tool --port good, but --version")
            << kTool << QStringList{"--port", "COM3", "--version"} << 0 << version("calvento")
            << QString();

        QTest::newRow("tool --language without a value")
            << kTool << QStringList{"--language"} << 2 << QString()
            << "Missing value after '--language'";
        // Status 1 marks a file that cannot be opened. The system's reason follows ": ", so only
        // the start is matched.
        QTest::newRow("tool --trace into a missing folder")
            << kTool << QStringList{"--trace", "/nonexistent-calvento/trace.txt"} << 1 << QString()
            << "calvento: cannot open the trace file /nonexistent-calvento/trace.txt: ";
        QTest::newRow("heater --trace into a missing folder")
            << kHeater << QStringList{"--trace", "/nonexistent-calvento/trace.txt"} << 1
            << QString()
            << "virtual-heater: cannot open the trace file /nonexistent-calvento/trace.txt: ";
        QTest::newRow("heater --help")
            << kHeater << QStringList{"--help"} << 0 << "--register <port>" << QString();
        QTest::newRow("heater --version")
            << kHeater << QStringList{"--version"} << 0 << version("virtual-heater") << QString();
        QTest::newRow("heater unknown option")
            << kHeater << QStringList{"--bogus"} << 2 << QString()
            << "virtual-heater: Unknown option 'bogus'.\n\nUsage: ";

        QTest::newRow("cli --help")
            << kCli << QStringList{"--help"} << 0 << "settings get [FILE]" << QString();
        QTest::newRow("cli --version")
            << kCli << QStringList{"--version"} << 0 << version("calvento-cli") << QString();
        // In calvento-cli, -v after a command still prints the version.
        QTest::newRow("cli --version after a command")
            << kCli << QStringList{"status", "-v"} << 0 << version("calvento-cli") << QString();
        QTest::newRow("cli unknown option")
            << kCli << QStringList{"status", "--bogus"} << 2 << QString()
            << "calvento-cli: Unknown option 'bogus'.\n"
               "Try 'calvento-cli --help' for more information.\n";
        QTest::newRow("cli serve beyond the loopback without a token file")
            << kCli << QStringList{"serve", "--listen", "0.0.0.0:8089"} << 2 << QString()
            << "Listening on another address than the loopback needs --token-file.";
        QTest::newRow("cli serve --listen without a port")
            << kCli << QStringList{"serve", "--listen", "127.0.0.1"} << 2 << QString()
            << "--listen takes an address and a port";
        QTest::newRow("cli serve --listen a host name")
            << kCli << QStringList{"serve", "--listen", "example.org:80"} << 2 << QString()
            << "not 'example.org:80'";
        QTest::newRow("cli serve --mqtt without credentials")
            << kCli << QStringList{"serve", "--mqtt", "127.0.0.1:1883"} << 2 << QString()
            << "--mqtt and --mqtt-credentials go together.";
        // A '/' in the node name is refused, as the message says, because it separates topic
        // levels.
        QTest::newRow("cli serve --mqtt-node with a topic separator")
            << kCli << QStringList{"serve", "--mqtt-node", "boat/aft"} << 2 << QString()
            << "--mqtt-node takes letters, digits, _ and -, at most 64, not 'boat/aft'.";
        QTest::newRow("cli --listen is serve's alone")
            << kCli << QStringList{"status", "--listen", "127.0.0.1:1"} << 2 << QString()
            << "--listen is not an option of 'status'.";
        QTest::newRow("cli without a command")
            << kCli << QStringList{} << 2 << QString() << "calvento-cli: No command given.";
    }

    void printsAndExits()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, error);

        QProcess process;
        process.setProcessEnvironment(withoutDisplay());
        process.start(program, arguments);
        // Ten seconds; a program that waited for input or for a display fails here rather than
        // hanging the run.
        QVERIFY(process.waitForFinished(10000));
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        // A program that reached for a window without a display would abort, which shows up as
        // CrashExit rather than NormalExit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        if (status == 0) {
            QVERIFY2(err.isEmpty(), qPrintable(err));
            // Only version rows end with a newline, so only they are compared in full.
            if (output.endsWith(u'\n')) {
                QCOMPARE(out, output);
            } else {
                QVERIFY2(out.startsWith(QStringLiteral("Usage: ")), qPrintable(out));
                QVERIFY2(out.contains(output), qPrintable(out));
            }
        } else {
            // On any failure, nothing goes to standard output.
            QVERIFY2(out.isEmpty(), qPrintable(out));
            QVERIFY2(err.contains(error), qPrintable(err));
            // Usage errors show the usage, calvento-cli's only where it is, in one line; a file
            // that cannot be opened needs neither.
            const bool cli = program == kCli;
            // Status 1 shows no usage. On status 2, calvento and virtual-heater print the Options
            // section; calvento-cli prints no Options section and ends with its one-line hint.
            QCOMPARE(err.contains(QStringLiteral("Options:\n  -h, --help")), status == 2 && !cli);
            QCOMPARE(err.endsWith(QStringLiteral("\nTry 'calvento-cli --help' for more "
                                                 "information.\n")),
                     status == 2 && cli);
            if (status == 2 && cli) {
                // Two newlines: one ends the message line and one ends the hint line.
                QCOMPARE(err.count(u'\n'), 2);
            }
        }
    }

    // Qt's options sit anywhere among ours, with one dash or two, their values separate or
    // after '='; they are never mistaken for the tool's own.
    void acceptsQtOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("port");
        QTest::newRow("none") << QStringList{} << QString();
        // "com12" is stored upper-cased as "COM12".
        QTest::newRow("platform and port")
            << QStringList{"-platform", "xcb", "--port", "com12"} << "COM12";
        // Qt's "--style" takes two dashes, and the tool's own "-port=COM3" with one dash and '='
        // is still read as --port.
        QTest::newRow("two dashes") << QStringList{"--style", "fusion", "-port=COM3"} << "COM3";
        QTest::newRow("values after =")
            << QStringList{"-style=fusion", "-stylesheet=a.qss", "-qmljsdebugger=port:1234"}
            << QString();
        QTest::newRow("X11 and session")
            << QStringList{"-display", ":1", "-geometry", "800x600", "-session", "x", "-sync"}
            << QString();
        QTest::newRow("flags") << QStringList{"-reverse", "-widgetcount", "-nograb"} << QString();
    }

    void acceptsQtOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, port);
        // The first element stands for the program name, as in argv.
        const ToolCommandLine commandLine(QStringList{"calvento"} + arguments);
        QVERIFY2(commandLine.runsWindow(), qPrintable(commandLine.message()));
        // With no --port, the port stays empty.
        QCOMPARE(commandLine.options().port, port);
    }

    // The real program with --port, against two virtual heaters registered as COM2 and COM5,
    // COM2 remembered. Its platform comes from Qt's own -platform option, so that reaches
    // QApplication too.
    void portOptionOpensThatPort_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("opened"); // the heater that is polled; 0: none
        QTest::addColumn<QString>("stored");
        QTest::newRow("COM5") << QStringList{"--port", "COM5"} << 5 << "COM5";
        QTest::newRow("com5, Qt's style option")
            << QStringList{"-style", "fusion", "--port=com5"} << 5 << "COM5";
        QTest::newRow("without --port") << QStringList{} << 2 << "COM2";
        // Not in the list: the error dialog, no polling; the remembered port stays selected.
        QTest::newRow("COM200 not in the list") << QStringList{"--port", "COM200"} << 0 << "COM2";
    }

    void portOptionOpensThatPort()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, opened);
        QFETCH(QString, stored);

        // The temporary folder is removed at the end, so the user's real settings are never read
        // or changed.
        QTemporaryDir config;
        VirtualHeater com2;
        VirtualHeater com5;
        QVERIFY(com2.start() && com5.start());
        const QString file = config.filePath(QStringLiteral("Calvento.conf"));
        {
            QFile ini(file);
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // The Devices section maps COM2 and COM5 to the two heaters' device paths; [General]
            // Port is the remembered port.
            ini.write(QStringLiteral("[General]\nPort=COM2\n\n[Devices]\nCOM2=%1\nCOM5=%2\n")
                          .arg(com2.devicePath(), com5.devicePath())
                          .toLocal8Bit());
        }
        QProcessEnvironment env = withoutDisplay();
        // On Linux, QSettings looks under XDG_CONFIG_HOME, so the tool finds Calvento.conf in the
        // temporary folder.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        QProcess tool;
        tool.setProcessEnvironment(env);
        // withoutDisplay removed QT_QPA_PLATFORM, so -platform offscreen is the only way the
        // platform reaches QApplication.
        tool.start(kTool, QStringList{"-platform", "offscreen"} + arguments);
        QVERIFY(tool.waitForStarted());
        // The guard kills the tool on every way out of this test, so a failed check leaves no
        // program running.
        const auto ending = qScopeGuard([&tool] {
            tool.kill();
            tool.waitForFinished(5000);
        });

        // When opened is 0, polled points at com2, which must then receive nothing at all.
        VirtualHeater *polled = opened == 5 ? &com5 : &com2;
        VirtualHeater *idle = opened == 5 ? &com2 : &com5;
        if (opened != 0) {
            // QTRY keeps the event loop running and rechecks for up to ten seconds until the
            // poll's command arrives.
            QTRY_VERIFY_WITH_TIMEOUT(polled->receivedCommands().contains(cmdGetMode), 10000);
        } else {
            // Start-up has reached the port by the time it warns; the first poll would come
            // one second later.
            QByteArray error;
            // readAllStandardError drains the pipe, so each retry appends to error until the
            // warning naming COM200 shows.
            QTRY_VERIFY_WITH_TIMEOUT((error += tool.readAllStandardError()).contains("COM200"),
                                     10000);
            // Waits past the moment the first poll would have come.
            QTest::qWait(1500);
            QVERIFY(polled->received().isEmpty());
        }
        QVERIFY(idle->received().isEmpty());

        ::kill(pid_t(tool.processId()), SIGTERM);
        // The tool must end on SIGTERM by itself, with a normal exit and status 0.
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        // The file is read after the tool has exited. A port given by --port is stored, while
        // COM200, which was not in the list, leaves COM2.
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("Port").toString(), stored);
    }
};

// Runs the test with a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
