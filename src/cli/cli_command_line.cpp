#include "cli_command_line.h"

#include <QLocale>
#include <cmath>

namespace {

constexpr double kShortestInterval = 0.1;
constexpr double kLongestInterval = 86400.0;

const char kDescription[] =
    "The heater from a terminal and from scripts.\n"
    "\n"
    "Commands:\n"
    "  ports                  list the port table and whether each port opens now\n"
    "  status                 mode, supply voltage and housing temperature\n"
    "  settings get [FILE]    read all settings into a settings file (standard output)\n"
    "  settings set FILE      write, confirm and store the settings FILE gives (- reads\n"
    "                         standard input), then print them as read back\n"
    "  reset --yes            restore the factory settings, then print them\n"
    "  start, stop            start or stop the heater and print the mode that follows\n"
    "  monitor                mode, voltage and temperature once an interval\n"
    "\n"
    "Without --port or --device the port remembered by the tool is used.\n"
    "Exit status: 0 done, 2 usage or file error, 3 port not opened, 4 no answer from the\n"
    "heater, 5 a setting confirmed with another value (nothing stored).";

std::optional<CliCommand> commandOf(const QStringList &words)
{
    const QString first = words.value(0);
    if (first == QLatin1String("settings")) {
        const QString second = words.value(1);
        if (second == QLatin1String("get")) {
            return CliCommand::SettingsGet;
        }
        if (second == QLatin1String("set")) {
            return CliCommand::SettingsSet;
        }
        return std::nullopt;
    }
    static const std::pair<const char *, CliCommand> kCommands[] = {
        {"ports", CliCommand::Ports}, {"status", CliCommand::Status},
        {"reset", CliCommand::Reset}, {"start", CliCommand::Start},
        {"stop", CliCommand::Stop},   {"monitor", CliCommand::Monitor},
    };
    for (const auto &[name, command] : kCommands) {
        if (first == QLatin1String(name)) {
            return command;
        }
    }
    return std::nullopt;
}

// The words a command takes with its name: at least, at most.
std::pair<qsizetype, qsizetype> wordCounts(CliCommand command)
{
    switch (command) {
    case CliCommand::SettingsGet:
        return {2, 3};
    case CliCommand::SettingsSet:
        return {3, 3};
    default:
        return {1, 1};
    }
}

std::optional<double> parseInterval(const QString &text)
{
    bool ok = false;
    const double seconds = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(seconds) || seconds < kShortestInterval ||
        seconds > kLongestInterval) {
        return std::nullopt;
    }
    return seconds;
}

} // namespace

struct CliCommandLine::Options
{
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("The port of the tool's port table, such as COM3."),
                            QStringLiteral("COMn")};
    QCommandLineOption device{QStringLiteral("device"),
                              QStringLiteral("The serial device to open, such as /dev/ttyUSB0."),
                              QStringLiteral("PATH")};
    QCommandLineOption trace{
        QStringLiteral("trace"),
        QStringLiteral("Append a line for every frame sent and received to FILE."),
        QStringLiteral("FILE")};
    QCommandLineOption json{QStringLiteral("json"),
                            QStringLiteral("ports, status: print JSON instead of text.")};
    QCommandLineOption yes{QStringLiteral("yes"),
                           QStringLiteral("reset: really restore the factory settings.")};
    QCommandLineOption interval{
        QStringLiteral("interval"),
        QStringLiteral("monitor: seconds from one round to the next (default 1)."),
        QStringLiteral("S")};
    QCommandLineOption count{
        QStringLiteral("count"),
        QStringLiteral("monitor: stop after N rounds (default: run until interrupted)."),
        QStringLiteral("N")};
    QCommandLineOption csv{QStringLiteral("csv"),
                           QStringLiteral("monitor: comma-separated rows under a header.")};

    // The name of an option given to a command that does not take it; empty when all fit.
    QString outOfPlace(const QCommandLineParser &parser, CliCommand command) const
    {
        const struct
        {
            const QCommandLineOption *option;
            QList<CliCommand> commands;
        } kPlaces[] = {
            {&json, {CliCommand::Ports, CliCommand::Status}},
            {&yes, {CliCommand::Reset}},
            {&interval, {CliCommand::Monitor}},
            {&count, {CliCommand::Monitor}},
            {&csv, {CliCommand::Monitor}},
        };
        for (const auto &place : kPlaces) {
            if (parser.isSet(*place.option) && !place.commands.contains(command)) {
                return place.option->names().constFirst();
            }
        }
        // Listing the ports opens none of them.
        for (const QCommandLineOption *option : {&port, &device, &trace}) {
            if (command == CliCommand::Ports && parser.isSet(*option)) {
                return option->names().constFirst();
            }
        }
        return {};
    }
};

CliCommandLine::CliCommandLine(const QStringList &arguments)
    : m_commandLine(QStringLiteral("calvento-cli"), QString::fromUtf8(kDescription))
{
    const Options declared;
    QCommandLineParser &parser = m_commandLine.parser();
    parser.addOptions({declared.port, declared.device, declared.trace, declared.json, declared.yes,
                       declared.interval, declared.count, declared.csv});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("One of the commands above."),
                                 QStringLiteral("COMMAND [ARGS]"));
    m_commandLine.acceptPositionalArguments();
    if (m_commandLine.parse(arguments)) {
        readCommand(declared);
    }
}

// Every check that can refuse the command line, in the order a reader would make them.
void CliCommandLine::readCommand(const Options &declared)
{
    const QCommandLineParser &parser = m_commandLine.parser();
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty()) {
        m_commandLine.setUsageError(QStringLiteral("No command given."));
        return;
    }
    const std::optional<CliCommand> command = commandOf(words);
    if (!command) {
        m_commandLine.setUsageError(
            QStringLiteral("Unknown command '%1'.").arg(words.mid(0, 2).join(u' ')));
        return;
    }
    const auto [least, most] = wordCounts(*command);
    const QString name = words.mid(0, least == 1 ? 1 : 2).join(u' ');
    if (words.size() < least) {
        m_commandLine.setUsageError(QStringLiteral("'%1' needs a file.").arg(name));
        return;
    }
    if (words.size() > most) {
        m_commandLine.setUsageError(
            QStringLiteral("Unexpected argument '%1' after '%2'.").arg(words.at(most), name));
        return;
    }
    if (const QString option = declared.outOfPlace(parser, *command); !option.isEmpty()) {
        m_commandLine.setUsageError(
            QStringLiteral("--%1 is not an option of '%2'.").arg(option, name));
        return;
    }
    if (parser.isSet(declared.port) && parser.isSet(declared.device)) {
        m_commandLine.setUsageError(QStringLiteral("Give --port or --device, not both."));
        return;
    }

    m_options.command = *command;
    m_options.file = words.value(2);
    m_options.json = parser.isSet(declared.json);
    m_options.yes = parser.isSet(declared.yes);
    m_options.csv = parser.isSet(declared.csv);
    m_options.devicePath = parser.value(declared.device);
    m_options.traceFile = parser.value(declared.trace);
    m_options.portEntry = m_commandLine.portValue(declared.port.names().constFirst());
    if (!m_commandLine.runs()) {
        return;
    }
    if (parser.isSet(declared.interval)) {
        const std::optional<double> seconds = parseInterval(parser.value(declared.interval));
        if (!seconds) {
            m_commandLine.setUsageError(
                QStringLiteral("--interval takes seconds from %1 to %2, not '%3'.")
                    .arg(kShortestInterval)
                    .arg(kLongestInterval)
                    .arg(parser.value(declared.interval)));
            return;
        }
        m_options.intervalSeconds = *seconds;
    }
    if (parser.isSet(declared.count)) {
        bool ok = false;
        m_options.count = parser.value(declared.count).toInt(&ok);
        if (!ok || m_options.count < 1) {
            m_commandLine.setUsageError(
                QStringLiteral("--count takes a number of rounds from 1 up, not '%1'.")
                    .arg(parser.value(declared.count)));
            return;
        }
    }
}
