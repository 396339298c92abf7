/*
 * Checks the calvento-cli command line and turns it into CliOptions, or into an early exit
 * carrying its text and status. ParseCliOptions lets QCommandLineParser split the arguments and
 * then runs its own checks in a fixed order. It looks up the command word, the count of words, the
 * options that belong to that command, the choice of port, and the values of --interval and
 * --count. The first check that fails returns a usage error with exit status 2.
 */
#include "cli_options.h"

#include "exit_status.h"
#include "port_names.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <cmath>

namespace {

// The range --interval accepts, in seconds: from a tenth of a second up to one day.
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

// The options are members so that the checks further down can ask parser.isSet about each one.
// parser is declared first because members are built in declaration order, and the initializers of
// help and version already call it.
struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("The port of the tool's port table, such as COM3."),
                            QStringLiteral("COMn")};
    QCommandLineOption device{QStringLiteral("device"),
                              QStringLiteral("The serial device to open, such as /dev/ttyUSB0."),
                              QStringLiteral("PATH")};
    QCommandLineOption json{QStringLiteral("json"),
                            QStringLiteral("ports, status: print JSON instead of text.")};
    QCommandLineOption yes{QStringLiteral("yes"),
                           QStringLiteral("reset: really restore the factory settings.")};
    QCommandLineOption interval{QStringLiteral("interval"),
                                QStringLiteral("monitor: seconds from one round to the next "
                                               "(default 1)."),
                                QStringLiteral("S")};
    QCommandLineOption count{QStringLiteral("count"),
                             QStringLiteral("monitor: stop after N rounds (default: run until "
                                            "interrupted)."),
                             QStringLiteral("N")};
    QCommandLineOption csv{QStringLiteral("csv"),
                           QStringLiteral("monitor: comma-separated rows under a header.")};

    Parser()
    {
        parser.setApplicationDescription(QString::fromUtf8(kDescription));
        parser.addOptions({port, device, json, yes, interval, count, csv});
        parser.addPositionalArgument(QStringLiteral("command"),
                                     QStringLiteral("One of the commands above."),
                                     QStringLiteral("COMMAND [ARGS]"));
    }
};

// A refusal: no options, exit status 2, and the message on standard error with a pointer to
// --help.
CliParse usageError(const QString &message)
{
    return {std::nullopt,
            {kExitUsage,
             {},
             QStringLiteral("calvento-cli: %1\nTry 'calvento-cli --help'.\n").arg(message)}};
}

// "settings" counts as a command only together with get or set. For example, "settings list" gives
// nothing and is then refused as an unknown command.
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

// The words a command takes after its name: at least, at most.
std::pair<int, int> argumentCounts(CliCommand command)
{
    // The counts include the command's own words. "settings get" is 2 words, or 3 with FILE.
    // "status foo" is 2 words against a most of 1, so it is refused as "status" takes no "foo".
    switch (command) {
    case CliCommand::SettingsGet:
        return {2, 3};
    case CliCommand::SettingsSet:
        return {3, 3};
    default:
        return {1, 1};
    }
}

// The name of an option given to a command that does not take it; empty when all fit.
QString optionOutOfPlace(const Parser &p, CliCommand command)
{
    // Maps each command-specific option to the commands that accept it. The first option that is
    // set but not accepted by the command is the one reported.
    const struct
    {
        const QCommandLineOption *option;
        QList<CliCommand> commands;
    } kPlaces[] = {
        {&p.json, {CliCommand::Ports, CliCommand::Status}},
        {&p.yes, {CliCommand::Reset}},
        {&p.interval, {CliCommand::Monitor}},
        {&p.count, {CliCommand::Monitor}},
        {&p.csv, {CliCommand::Monitor}},
    };
    for (const auto &place : kPlaces) {
        if (p.parser.isSet(*place.option) && !place.commands.contains(command)) {
            return place.option->names().constFirst();
        }
    }
    // Listing the ports opens none of them.
    for (const QCommandLineOption *option : {&p.port, &p.device}) {
        if (command == CliCommand::Ports && p.parser.isSet(*option)) {
            return option->names().constFirst();
        }
    }
    return {};
}

std::optional<double> parseInterval(const QString &text)
{
    bool ok = false;
    // The C locale fixes the decimal point, so "0.5" is read the same under any locale and "0,5"
    // is refused. NaN compares false both with the lower bound and with the upper one, so
    // std::isfinite is the check that keeps it out.
    const double seconds = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(seconds) || seconds < kShortestInterval ||
        seconds > kLongestInterval) {
        return std::nullopt;
    }
    return seconds;
}

} // namespace

// Help and version are answered before any command is looked for, so "calvento-cli --help" works
// without a command. A parse error comes even earlier and takes precedence over both.
CliParse ParseCliOptions(const QStringList &arguments)
{
    Parser p;
    if (!p.parser.parse(arguments)) {
        return usageError(p.parser.errorText());
    }
    if (p.parser.isSet(p.help)) {
        return {std::nullopt, {kExitDone, p.parser.helpText(), {}}};
    }
    if (p.parser.isSet(p.version)) {
        return {std::nullopt,
                {kExitDone,
                 QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                               QCoreApplication::applicationVersion()),
                 {}}};
    }

    const QStringList words = p.parser.positionalArguments();
    if (words.isEmpty()) {
        return usageError(QStringLiteral("no command given"));
    }
    const std::optional<CliCommand> command = commandOf(words);
    if (!command) {
        return usageError(QStringLiteral("unknown command \"%1\"").arg(words.join(u' ')));
    }
    const auto [least, most] = argumentCounts(*command);
    if (words.size() < least) {
        return usageError(QStringLiteral("\"%1\" needs a file").arg(words.join(u' ')));
    }
    if (words.size() > most) {
        // Names the words that fit and the first word that does not. For example, "settings set a
        // b" is reported as "settings set a" takes no "b".
        return usageError(QStringLiteral("\"%1\" takes no \"%2\"")
                              .arg(words.mid(0, most).join(u' '), words.at(most)));
    }
    if (const QString option = optionOutOfPlace(p, *command); !option.isEmpty()) {
        // words.mid(0, least) names the command without its file, for example "settings set".
        return usageError(QStringLiteral("--%1 is not an option of \"%2\"")
                              .arg(option, words.mid(0, least).join(u' ')));
    }
    if (p.parser.isSet(p.port) && p.parser.isSet(p.device)) {
        return usageError(QStringLiteral("give --port or --device, not both"));
    }

    CliOptions options;
    options.command = *command;
    // The third word is the FILE of the settings commands. It stays empty for "settings get" given
    // without a file, and for every other command, which the word counts above limit to a single
    // word.
    options.file = words.value(2);
    options.json = p.parser.isSet(p.json);
    options.yes = p.parser.isSet(p.yes);
    options.csv = p.parser.isSet(p.csv);
    options.devicePath = p.parser.value(p.device);
    if (p.parser.isSet(p.port)) {
        options.portEntry = p.parser.value(p.port);
        // An entry that PortNumberOf maps to 0 is refused here, before any port is touched.
        if (PortNumberOf(options.portEntry) == 0) {
            return usageError(QStringLiteral("--port takes a port such as COM3, not \"%1\"")
                                  .arg(options.portEntry));
        }
    }
    if (p.parser.isSet(p.interval)) {
        const std::optional<double> seconds = parseInterval(p.parser.value(p.interval));
        if (!seconds) {
            return usageError(QStringLiteral("--interval takes seconds from %1 to %2, not \"%3\"")
                                  .arg(kShortestInterval)
                                  .arg(kLongestInterval)
                                  .arg(p.parser.value(p.interval)));
        }
        options.intervalSeconds = *seconds;
    }
    if (p.parser.isSet(p.count)) {
        bool ok = false;
        // Anything that is not an integer, and any value below 1, is refused. So the 0 that means
        // "run until interrupted" only ever comes from the default and never from the command
        // line.
        options.count = p.parser.value(p.count).toInt(&ok);
        if (!ok || options.count < 1) {
            return usageError(QStringLiteral("--count takes a number of rounds from 1 up, not "
                                             "\"%1\"")
                                  .arg(p.parser.value(p.count)));
        }
    }
    return {options, {}};
}
