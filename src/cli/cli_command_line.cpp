/*
 * Turns calvento-cli's argument list into CliOptions and refuses any command line that does not
 * fit before anything runs. The constructor declares every option of the Options struct on a
 * ProgramCommandLine and parses. Only when parsing succeeds does it call readCommand, which checks
 * the command word, its word count, which options belong to it and their values in a fixed order,
 * and stops at the first usage error. readServe adds the checks of serve. Each refusal goes
 * through setUsageError, and finish() later prints it. The helpers in the anonymous namespace map
 * words to commands and parse intervals and host:port pairs.
 */
#include "cli_command_line.h"

#include "cli_text.h"
#include "program_language.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace {

// Bounds of --interval in seconds, both inclusive: 0.1 is accepted, 0.09 is refused, and 86400
// (one day) is the most.
constexpr double kShortestInterval = 0.1;
constexpr double kLongestInterval = 86400.0;

// The body of the help. It goes through CliText::tr when the command line is made, so it comes out
// in the language installed by then.
QString description()
{
    return CliText::tr(
        "The heater from a terminal and from scripts.\n"
        "\n"
        "Commands:\n"
        "  ports                  list the port table and whether each port opens now\n"
        "  status                 mode, supply voltage and housing temperature\n"
        "  settings get [FILE]    read all settings into a settings file (standard output)\n"
        "  settings set FILE      write, confirm and store the settings FILE gives (- reads\n"
        "                         standard input), then print them as read back\n"
        "  reset --yes            restore the factory settings, then print them\n"
        "  start, stop            start or stop the heater and print the mode that follows;\n"
        "                         start only a stopped heater (mode 0)\n"
        "  monitor                mode, voltage and temperature once an interval\n"
        "  serve                  keep polling the heater and serve it over HTTP (a web page\n"
        "                         and a JSON API, token-guarded) and, with --mqtt, over MQTT\n"
        "\n"
        "Without --port or --device the port remembered by the tool is used. The language is\n"
        "--language, else Language in the tool's settings file, else the locale's.\n"
        "Exit status: 0 done, 2 usage or file error, 3 port not opened, 4 no answer from the\n"
        "heater, 5 a setting confirmed with another value (nothing stored), 6 start refused:\n"
        "the heater is not stopped (nothing sent).");
}

// Maps the positional words to a command. settings needs its second word: 'settings get' and
// 'settings set' are commands, while 'settings' alone or 'settings list' gives nullopt. Every
// other command is decided by the first word alone, and any further words are left for the count
// check in readCommand. An empty list also gives nullopt.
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
    // Static, so the table is built once per process.
    static const std::pair<const char *, CliCommand> kCommands[] = {
        {"ports", CliCommand::Ports}, {"status", CliCommand::Status},
        {"reset", CliCommand::Reset}, {"start", CliCommand::Start},
        {"stop", CliCommand::Stop},   {"monitor", CliCommand::Monitor},
        {"serve", CliCommand::Serve},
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
    // The counts include the command's own words. 'settings get' is 2 and may take one FILE,
    // 'settings set' must be 3 with its FILE, and every other command stands alone.
    switch (command) {
    case CliCommand::SettingsGet:
        return {2, 3};
    case CliCommand::SettingsSet:
        return {3, 3};
    default:
        return {1, 1};
    }
}

// Reads seconds in the C locale, so '0.5' is accepted on every system and '0,5' is refused. A
// value that does not parse, is infinite or NaN, or lies outside the bounds gives nullopt.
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

// "HOST:PORT", "[V6ADDR]:PORT", or HOST alone when a default port is given.
std::optional<std::pair<QString, quint16>> hostAndPort(const QString &text,
                                                       std::optional<quint16> defaultPort)
{
    // Parsing as a tcp URL lets QUrl split the host from the port and take an IPv6 address in
    // brackets: '[::1]:8089' gives host '::1' and port 8089. Anything a URL carries beyond host
    // and port is refused, such as 'user@host:1883' or 'host:1883/x'.
    const QUrl url(QStringLiteral("tcp://") + text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) {
        return std::nullopt;
    }
    // QUrl gives -1 when no port was written. With a default of 1883, 'broker' becomes ('broker',
    // 1883); without a default it is refused.
    if (url.port() < 0) {
        if (!defaultPort) {
            return std::nullopt;
        }
        return std::pair{url.host(), *defaultPort};
    }
    return std::pair{url.host(), quint16(url.port())};
}

} // namespace

// The options of calvento-cli with their help texts, made afresh in the constructor. outOfPlace
// knows which command may take each of them.
struct CliCommandLine::Options
{
    QCommandLineOption port{QStringLiteral("port"),
                            CliText::tr("The port of the tool's port table, such as COM3."),
                            QStringLiteral("COMn")};
    QCommandLineOption device{QStringLiteral("device"),
                              CliText::tr("The serial device to open, such as /dev/ttyUSB0."),
                              QStringLiteral("PATH")};
    QCommandLineOption trace{
        QStringLiteral("trace"),
        CliText::tr("Append a line for every frame sent and received to FILE."),
        QStringLiteral("FILE")};
    QCommandLineOption language{
        QStringLiteral("language"),
        CliText::tr("Speak LANG: en for English, bg for Bulgarian (default: Language in the "
                    "tool's settings file, else the locale's)."),
        QStringLiteral("LANG")};
    QCommandLineOption names{
        QStringLiteral("names"),
        CliText::tr("ports: print only the port names, one a line, opening none of them.")};
    QCommandLineOption json{QStringLiteral("json"),
                            CliText::tr("ports, status: print JSON instead of text.")};
    QCommandLineOption yes{QStringLiteral("yes"),
                           CliText::tr("reset: really restore the factory settings.")};
    QCommandLineOption interval{
        QStringLiteral("interval"),
        CliText::tr("monitor: seconds from one round to the next (default 1)."),
        QStringLiteral("S")};
    QCommandLineOption count{
        QStringLiteral("count"),
        CliText::tr("monitor: stop after N rounds (default: run until interrupted)."),
        QStringLiteral("N")};
    QCommandLineOption csv{QStringLiteral("csv"),
                           CliText::tr("monitor: comma-separated rows under a header.")};
    QCommandLineOption listen{
        QStringLiteral("listen"),
        CliText::tr("serve: the address and port to listen on (default 127.0.0.1:8089); "
                    "another than the loopback needs --token-file."),
        QStringLiteral("ADDR:PORT")};
    QCommandLineOption tokenFile{
        QStringLiteral("token-file"),
        CliText::tr("serve: the file holding the access token, made with a new token and "
                    "mode 600 when missing (default ~/.config/calvento/serve-token)."),
        QStringLiteral("FILE")};
    QCommandLineOption mqtt{QStringLiteral("mqtt"),
                            CliText::tr("serve: also serve over MQTT through this broker."),
                            QStringLiteral("HOST:PORT")};
    QCommandLineOption mqttCredentials{
        QStringLiteral("mqtt-credentials"),
        CliText::tr("serve: the broker's user and password, as lines username=NAME and "
                    "password=SECRET, in a file only you can read."),
        QStringLiteral("FILE")};
    QCommandLineOption mqttNode{
        QStringLiteral("mqtt-node"),
        CliText::tr("serve: the heater's name in the status, the MQTT topics and Home "
                    "Assistant: letters, digits, _ and -, at most 64 (default: the host "
                    "name and the port, such as vm-com1)."),
        QStringLiteral("NAME")};

    // The name of an option given to a command that does not take it; empty when all fit.
    QString outOfPlace(const QCommandLineParser &parser, CliCommand command) const
    {
        // Options missing from this table (port, device, trace, language) fit every command, apart
        // from the ports rule below. When several are misplaced, the first one in table order is
        // reported.
        const struct
        {
            const QCommandLineOption *option;
            QList<CliCommand> commands;
        } kPlaces[] = {
            {&json, {CliCommand::Ports, CliCommand::Status}},
            {&names, {CliCommand::Ports}},
            {&yes, {CliCommand::Reset}},
            {&interval, {CliCommand::Monitor}},
            {&count, {CliCommand::Monitor}},
            {&csv, {CliCommand::Monitor}},
            {&listen, {CliCommand::Serve}},
            {&tokenFile, {CliCommand::Serve}},
            {&mqtt, {CliCommand::Serve}},
            {&mqttCredentials, {CliCommand::Serve}},
            {&mqttNode, {CliCommand::Serve}},
        };
        for (const auto &place : kPlaces) {
            if (parser.isSet(*place.option) && !place.commands.contains(command)) {
                // The first name carries no dashes; readCommand adds '--' when it quotes it.
                return place.option->names().constFirst();
            }
        }
        // Listing the ports opens none of them.
        for (const QCommandLineOption *option : {&port, &device, &trace}) {
            // So 'ports --port COM3' is refused with port named, although --port fits every other
            // command.
            if (command == CliCommand::Ports && parser.isSet(*option)) {
                return option->names().constFirst();
            }
        }
        return {};
    }
};

CliCommandLine::CliCommandLine(const QStringList &arguments)
    : m_commandLine(QStringLiteral("calvento-cli"), description())
{
    // A local set is enough here. addOptions keeps copies, and isSet and value look an option up
    // by its names, so readCommand can query the parser with these same objects.
    const Options declared;
    QCommandLineParser &parser = m_commandLine.parser();
    m_commandLine.setShortUsageErrors();
    parser.addOptions({declared.port, declared.device, declared.trace, declared.language,
                       declared.names, declared.json, declared.yes, declared.interval,
                       declared.count, declared.csv, declared.listen, declared.tokenFile,
                       declared.mqtt, declared.mqttCredentials, declared.mqttNode});
    // The command and its words arrive as positional arguments and are taken apart by readCommand
    // rather than by the parser.
    parser.addPositionalArgument(QStringLiteral("command"),
                                 CliText::tr("One of the commands above."),
                                 CliText::tr("COMMAND [ARGS]"));
    m_commandLine.acceptPositionalArguments();
    // When parse returns false, nothing is read and m_options keeps its defaults; finish() then
    // reports what ProgramCommandLine decided.
    if (m_commandLine.parse(arguments)) {
        readCommand(declared);
    }
}

// Every check that can refuse the command line, in the order a reader would make them.
void CliCommandLine::readCommand(const Options &declared)
{
    const QCommandLineParser &parser = m_commandLine.parser();
    const QStringList words = parser.positionalArguments();
    // No word at all, as in 'calvento-cli --json', is a usage error.
    if (words.isEmpty()) {
        m_commandLine.setUsageError(CliText::tr("No command given."));
        return;
    }
    const std::optional<CliCommand> command = commandOf(words);
    if (!command) {
        // The quote holds up to two words, so 'settings list' is shown whole.
        m_commandLine.setUsageError(
            CliText::tr("Unknown command '%1'.").arg(words.mid(0, 2).join(u' ')));
        return;
    }
    const auto [least, most] = wordCounts(*command);
    // The name used in the later messages: 'settings get' or 'settings set' for the two-word
    // commands, and the first word for the rest.
    const QString name = words.mid(0, least == 1 ? 1 : 2).join(u' ');
    // Only 'settings set' can fall short here, because commandOf already needs two words for
    // settings: 'settings set' alone is 2 words against 3.
    if (words.size() < least) {
        m_commandLine.setUsageError(CliText::tr("'%1' needs a file.").arg(name));
        return;
    }
    // words.at(most) is the first word too many. 'status now' quotes 'now' after 'status', and
    // 'settings get a b' quotes 'b' after 'settings get'.
    if (words.size() > most) {
        m_commandLine.setUsageError(
            CliText::tr("Unexpected argument '%1' after '%2'.").arg(words.at(most), name));
        return;
    }
    if (const QString option = declared.outOfPlace(parser, *command); !option.isEmpty()) {
        m_commandLine.setUsageError(
            CliText::tr("--%1 is not an option of '%2'.").arg(option, name));
        return;
    }
    // Only ports takes either option, so by now this can fire only for ports.
    if (parser.isSet(declared.names) && parser.isSet(declared.json)) {
        m_commandLine.setUsageError(CliText::tr("Give --names or --json, not both."));
        return;
    }
    // A value that languageCode maps to an empty code is refused, and the message names bg and en.
    if (parser.isSet(declared.language) &&
        languageCode(parser.value(declared.language)).isEmpty()) {
        m_commandLine.setUsageError(CliText::tr("--language takes bg or en, not '%1'.")
                                        .arg(parser.value(declared.language)));
        return;
    }
    // --port names an entry of the port table and --device a path, so giving both would pick the
    // port twice.
    if (parser.isSet(declared.port) && parser.isSet(declared.device)) {
        m_commandLine.setUsageError(CliText::tr("Give --port or --device, not both."));
        return;
    }
    // An empty value such as '--device=' counts as set but names no device, so it is refused.
    if (parser.isSet(declared.device) && parser.value(declared.device).isEmpty()) {
        m_commandLine.setUsageError(QStringLiteral("--device needs a path."));
        return;
    }

    // The values are copied only once every generic check has passed. file stays empty when no
    // third word was given, and settings get then prints to standard output.
    m_options.command = *command;
    m_options.file = words.value(2);
    m_options.json = parser.isSet(declared.json);
    m_options.names = parser.isSet(declared.names);
    m_options.yes = parser.isSet(declared.yes);
    m_options.csv = parser.isSet(declared.csv);
    m_options.devicePath = parser.value(declared.device);
    m_options.traceFile = parser.value(declared.trace);
    m_options.portEntry = m_commandLine.portValue(declared.port.names().constFirst());
    // The port value is read through ProgramCommandLine. If the command line no longer runs after
    // that, nothing further is read or checked.
    if (!m_commandLine.runs()) {
        return;
    }
    // Checked before readServe and --count, so a bad interval is the error reported even when
    // other values are bad too.
    if (parser.isSet(declared.interval)) {
        const std::optional<double> seconds = parseInterval(parser.value(declared.interval));
        if (!seconds) {
            m_commandLine.setUsageError(
                CliText::tr("--interval takes seconds from %1 to %2, not '%3'.")
                    .arg(kShortestInterval)
                    .arg(kLongestInterval)
                    .arg(parser.value(declared.interval)));
            return;
        }
        m_options.intervalSeconds = *seconds;
    }
    // Only serve has its addresses checked; outOfPlace has already refused these options for any
    // other command.
    if (m_options.command == CliCommand::Serve && !readServe(declared)) {
        return;
    }
    // Through ok, toInt refuses '1.5' and 'abc', and '0' or '-3' fail the lower bound. Without
    // --count, count stays 0, which runs until stopped.
    if (parser.isSet(declared.count)) {
        bool ok = false;
        m_options.count = parser.value(declared.count).toInt(&ok);
        if (!ok || m_options.count < 1) {
            m_commandLine.setUsageError(
                CliText::tr("--count takes a number of rounds from 1 up, not '%1'.")
                    .arg(parser.value(declared.count)));
            return;
        }
    }
}

// Listening beyond this computer is allowed only with a token file that the user chose, and
// the broker's commands can start the heater, so MQTT goes only with a broker account.
bool CliCommandLine::readServe(const Options &declared)
{
    const QCommandLineParser &parser = m_commandLine.parser();
    if (parser.isSet(declared.listen)) {
        const auto listen = hostAndPort(parser.value(declared.listen), std::nullopt);
        const QHostAddress address = listen ? QHostAddress(listen->first) : QHostAddress();
        if (address.isNull()) {
            m_commandLine.setUsageError(
                CliText::tr("--listen takes an address and a port such as 127.0.0.1:8089 or "
                            "[::1]:8089, not '%1'.")
                    .arg(parser.value(declared.listen)));
            return false;
        }
        m_options.listenAddress = address;
        m_options.listenPort = listen->second;
    }
    m_options.tokenFile = parser.value(declared.tokenFile);
    if (!m_options.listenAddress.isLoopback() && m_options.tokenFile.isEmpty()) {
        m_commandLine.setUsageError(
            CliText::tr("Listening on another address than the loopback needs --token-file."));
        return false;
    }
    // Either option without the other is refused: a broker without an account, or an account
    // without a broker.
    if (parser.isSet(declared.mqtt) != parser.isSet(declared.mqttCredentials)) {
        m_commandLine.setUsageError(CliText::tr("--mqtt and --mqtt-credentials go together."));
        return false;
    }
    if (parser.isSet(declared.mqtt)) {
        // Port 1883 is used when only the host is given, so '--mqtt broker' gives ('broker',
        // 1883).
        const auto broker = hostAndPort(parser.value(declared.mqtt), quint16(1883));
        if (!broker) {
            m_commandLine.setUsageError(CliText::tr("--mqtt takes a broker as HOST:PORT, not '%1'.")
                                            .arg(parser.value(declared.mqtt)));
            return false;
        }
        m_options.mqttHost = broker->first;
        m_options.mqttPort = broker->second;
        m_options.mqttCredentials = parser.value(declared.mqttCredentials);
    }
    if (parser.isSet(declared.mqttNode)) {
        // A topic level and a Home Assistant id: nothing that MQTT or an id would read apart.
        static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
        m_options.mqttNode = parser.value(declared.mqttNode);
        if (!safe.match(m_options.mqttNode).hasMatch()) {
            m_commandLine.setUsageError(
                QStringLiteral("--mqtt-node takes letters, digits, _ and -, at most 64, not '%1'.")
                    .arg(m_options.mqttNode));
            return false;
        }
    }
    return true;
}
