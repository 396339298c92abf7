// virtual-heater: a simulated heater controller on a pseudo-terminal, for demos and for trying
// the tool by hand. Prints the slave path, then a stable name for the line, and runs until
// SIGINT or SIGTERM.

#include "frame_trace.h"
#include "port_names.h"
#include "program_command_line.h"
#include "settings_file.h"
#include "stop_signals.h"
#include "user_settings.h"
#include "virtual_heater.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <optional>

namespace {

// Only registerNumber decides whether anything is registered; settingsFile only chooses where.
struct Options
{
    int registerNumber = 0; // 0: register nothing
    QString settingsFile;   // empty: the tool's own per-user settings
    bool wireTime = false;
    QString traceFile; // empty: no trace
};

// Exits at once with status 1 after the message, without returning to main.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "virtual-heater: %s\n", qPrintable(message));
    std::exit(1);
}

// Reads the options; after --help, --version or a usage error it returns nothing and sets the
// status the program exits with.
std::optional<Options> parseOptions(const QStringList &arguments, int &exitStatus)
{
    // Options are read only when parse succeeds. After that, runs() decides whether the program
    // goes on, and otherwise finish() gives the exit status.
    ProgramCommandLine commandLine(
        QStringLiteral("virtual-heater"),
        QStringLiteral("Simulated heater controller on a pseudo-terminal. Prints the slave path "
                       "and a stable device path, one a line, and runs until interrupted."));
    QCommandLineParser &parser = commandLine.parser();
    const QCommandLineOption registerOption(
        QStringLiteral("register"),
        QStringLiteral("Write the Devices entry <port>=<device path> so the tool finds the heater "
                       "as that port (COM1..COM255)."),
        QStringLiteral("port"));
    const QCommandLineOption settingsOption(
        QStringLiteral("settings"),
        QStringLiteral("The INI file to register in (default: the tool's own settings)."),
        QStringLiteral("file"));
    const QCommandLineOption wireTimeOption(
        QStringLiteral("wire-time"), QStringLiteral("Take as long as 9600 baud would per byte."));
    const QCommandLineOption traceOption(
        QStringLiteral("trace"),
        QStringLiteral("Append a line for every run received and every write made to <file>, in "
                       "the format of the tool's own trace."),
        QStringLiteral("file"));
    parser.addOptions({registerOption, settingsOption, wireTimeOption, traceOption});

    Options options;
    if (commandLine.parse(arguments)) {
        options.wireTime = parser.isSet(wireTimeOption);
        options.settingsFile = parser.value(settingsOption);
        options.traceFile = parser.value(traceOption);
        options.registerNumber =
            portNumberOf(commandLine.portValue(registerOption.names().constFirst()));
        // --settings only names where --register writes, so using it alone is reported as a usage
        // error.
        if (parser.isSet(settingsOption) && !parser.isSet(registerOption)) {
            commandLine.setUsageError(QStringLiteral("--settings needs --register."));
        }
    }
    if (!commandLine.runs()) {
        exitStatus = commandLine.finish();
        return std::nullopt;
    }
    return options;
}

bool registerDevice(const Options &options, const QString &devicePath)
{
    // An empty settingsFile means the per-user settings. Otherwise the entry goes into the Devices
    // group of the given INI file, and that file's error is printed.
    if (options.settingsFile.isEmpty()) {
        return UserSettings::saveDevice(options.registerNumber, devicePath);
    }
    QString error;
    if (!SettingsFile::setValue(options.settingsFile, QStringLiteral("Devices"),
                                portEntryName(options.registerNumber), devicePath, &error)) {
        std::fprintf(stderr, "virtual-heater: %s: %s\n", qPrintable(options.settingsFile),
                     qPrintable(error));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("virtual-heater"));
    int exitStatus = 0;
    // exitStatus is only meaningful when no options come back.
    const std::optional<Options> options = parseOptions(QCoreApplication::arguments(), exitStatus);
    if (!options) {
        return exitStatus;
    }

    // The stop signals are watched before the heater starts, so an early SIGINT or SIGTERM is not
    // missed.
    StopSignals stopSignals;
    if (!stopSignals.isValid()) {
        fail(QStringLiteral("cannot watch for SIGINT and SIGTERM"));
    }
    FrameTrace trace; // outlives the heater, which writes into it from its own thread
    if (!options->traceFile.isEmpty()) {
        QString error;
        if (!trace.open(options->traceFile, &error)) {
            fail(
                QStringLiteral("cannot open the trace file %1: %2").arg(options->traceFile, error));
        }
    }
    // Declared after the trace, so C++ destroys the heater first.
    VirtualHeater heater;
    if (trace.isOpen()) {
        // The heater gets the trace only when a file was opened.
        heater.setTrace(&trace);
    }
    heater.setLogging(false); // nobody reads the log here, and a demo may run for days
    heater.setWireTime(options->wireTime);
    if (!heater.start()) {
        fail(QStringLiteral("cannot open a pseudo-terminal"));
    }
    // Registration runs only after start succeeded, with the heater's device path.
    if (options->registerNumber != 0 && !registerDevice(*options, heater.devicePath())) {
        fail(QStringLiteral("cannot write %1").arg(options->settingsFile));
    }

    // The slave path comes first, then the stable device path. The flush makes both lines reach a
    // reader at once, because stdout is buffered when it is piped.
    std::printf("%s\n%s\n", qPrintable(heater.slavePath()), qPrintable(heater.devicePath()));
    std::fflush(stdout);

    // A stop signal quits the event loop; exec then returns and the heater is stopped before main
    // returns 0.
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &app, &QCoreApplication::quit);
    QCoreApplication::exec();
    heater.stop();
    return 0;
}
