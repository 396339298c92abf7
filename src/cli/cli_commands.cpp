/*
 * Runs the commands of calvento-cli. runCli sends ports to runPorts, which reads only the port
 * table and probes each device; every other command goes to runWithHeater. runWithHeater refuses
 * what it can before a port is touched (an unreadable or unusable settings file, reset without
 * --yes). It then opens the trace file and the port through choosePortWithTrace and
 * openChosenPort, runs the command on one HeaterSession, and passes the result through checkTrace.
 * Each run function prints results to standard output and errors to standard error, and returns an
 * exit status.
 */
#include "cli_commands.h"

#include "atomic_save.h"
#include "cli_command_line.h"
#include "cli_output.h"
#include "cli_text.h"
#include "exit_status.h"
#include "frame_trace.h"
#include "heater_commands.h"
#include "heater_modes.h"
#include "heater_session.h"
#include "heater_status.h"
#include "input_file.h"
#include "monitor.h"
#include "port_choice.h"
#include "port_names.h"
#include "port_table.h"
#include "progress.h"
#include "readout_format.h"
#include "request_text.h"
#include "settings_file.h"
#include "start_rule.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// '-' as a file name means standard output for settings get and standard input for settings set.
const QString kStandardStream = QStringLiteral("-");
// The same bound as the tool's own settings file.
constexpr qint64 kMaxSettingsInputBytes = SettingsFile::kMaxBytes;

// Compact JSON on one line, ended with a newline, so each printed document is a single line.
void printJson(const QJsonDocument &document)
{
    printOutBytes(document.toJson(QJsonDocument::Compact) + '\n');
}

// Each no-answer ends here with kExitNoAnswer. The message names the port and the request the
// session left unanswered, and a consequence such as 'nothing stored' is appended after '; '.
int reportNoAnswer(const PortChoice &choice, const HeaterSession &session,
                   const QString &consequence = QString())
{
    printError(CliText::tr("no answer from the heater on %1 to %2 after three sends%3")
                   .arg(choice.name(), requestText(session.unanswered()),
                        consequence.isEmpty() ? QString() : QStringLiteral("; ") + consequence));
    return kExitNoAnswer;
}

// --- ports ---

// The names alone open nothing: quick enough for completing a command line.
void printPortNames(const PortTable &table)
{
    for (int number : table.numbers()) {
        printOut(portEntryName(number) + u'\n');
    }
}

// Needs no session: the table is loaded and, unless --names is given, each device is probed for
// whether it opens now.
int runPorts(const CliOptions &options)
{
    const PortTable table = PortTable::load();
    if (options.names) {
        printPortNames(table);
        return kExitDone;
    }
    // The header line is for text only. JSON rows are collected into one array, which is printed
    // once the loop ends.
    if (!options.json) {
        printOut(CliText::tr("PORT\tDEVICE\tDESCRIPTION\tSTATE") + u'\n');
    }
    QJsonArray ports;
    for (int number : table.numbers()) {
        const PortDevice device = *table.device(number);
        const PortAvailability availability = PortAvailability::of(device.path);
        if (options.json) {
            ports.append(QJsonObject{{QStringLiteral("port"), portEntryName(number)},
                                     {QStringLiteral("device"), device.path},
                                     {QStringLiteral("description"), device.description},
                                     {QStringLiteral("available"), availability.ok},
                                     {QStringLiteral("state"), availability.state},
                                     {QStringLiteral("message"), availability.message},
                                     {QStringLiteral("reason"), availability.reason},
                                     {QStringLiteral("fix"), availability.fix}});
            continue;
        }
        // The text column joins the state and its message with ': ', or shows the state alone when
        // there is no message.
        QString state = availability.stateText;
        if (!availability.message.isEmpty()) {
            state += QStringLiteral(": ") + availability.message;
        }
        // '-' keeps the tab-separated columns aligned when a device has no description.
        const QString description =
            device.description.isEmpty() ? QStringLiteral("-") : device.description;
        printOut(QStringLiteral("%1\t%2\t%3\t%4\n")
                     .arg(portEntryName(number), device.path, description, state));
    }
    if (options.json) {
        printJson(QJsonDocument(ports));
    } else if (table.numbers().isEmpty()) {
        printError(CliText::tr("the port table is empty: no Devices entry and no serial device"));
    }
    return kExitDone;
}

// --- status, start, stop ---

int runStatus(const CliOptions &options, const PortChoice &choice, HeaterSession &session)
{
    // readStatus gives nullopt when the heater did not answer, which becomes the no-answer status.
    const std::optional<HeaterReadings> status = session.readStatus();
    if (!status) {
        return reportNoAnswer(choice, session);
    }
    if (options.json) {
        // The JSON form stamps the reading with the current local time through
        // HeaterStatus::answered.
        printJson(QJsonDocument(
            statusJson(HeaterStatus::answered(*status, QDateTime::currentDateTime()))));
        return kExitDone;
    }
    printOut(CliText::tr("mode: %1\nsupply voltage: %2 V\nhousing temperature: %3 °C\n")
                 .arg(modeText(status->mode), voltsText(status->rawVoltage))
                 .arg(status->housingTemperature));
    return kExitDone;
}

int runStartStop(std::uint8_t command, const PortChoice &choice, HeaterSession &session)
{
    // Only start is guarded. StartRule asks the heater through the session, and the start frame
    // goes out only for a stopped heater; stop is sent whatever the mode.
    if (command == cmdStart) {
        const StartRule rule =
            StartRule::check([&session](std::uint8_t asked) { return session.ask(asked); });
        if (rule.verdict == StartRule::Verdict::NoAnswer) {
            return reportNoAnswer(choice, session, CliText::tr("start not sent"));
        }
        if (!rule.allowsStart()) {
            printError(CliText::tr("the heater on %1 is in mode %2, not stopped; start not sent")
                           .arg(choice.name(), modeText(rule.mode)));
            // The heater answered, but its mode was not the stopped one, so nothing was sent.
            return kExitNotStopped;
        }
    }
    if (!session.ask(command)) {
        return reportNoAnswer(choice, session);
    }
    // Asked separately after the command, so the printed mode is the one that follows it.
    const std::optional<std::uint8_t> mode = session.ask(cmdGetMode);
    if (!mode) {
        return reportNoAnswer(choice, session);
    }
    printOut(CliText::tr("mode: %1\n").arg(modeText(*mode)));
    return kExitDone;
}

// --- settings ---

// A backup must say what the heater holds, even a value the tool would never send; such a
// file is refused by settings set until somebody corrects it, which is told at once.
void warnUnusable(const HeaterSettingsFile &file)
{
    // A setting the file lacks counts as its minimum here and so draws no warning; only a value
    // read outside minimum..maximum does.
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const HeaterSetting &setting = kHeaterSettings[i];
        const int value = file.settings[i].value_or(setting.minimum);
        if (value < setting.minimum || value > setting.maximum) {
            printError(CliText::tr("warning: the heater holds %1=%2, outside %3..%4; settings "
                                   "set refuses this until it is corrected")
                           .arg(QLatin1String(setting.name))
                           .arg(value)
                           .arg(setting.minimum)
                           .arg(setting.maximum));
        }
    }
    // A cabin fan code that is neither of the two known arguments is kept in the file as read and
    // is reported here.
    if (file.unknownCabinFanCode) {
        printError(CliText::tr("warning: the heater gives the cabin fan mode as %1, neither %2 "
                               "(%3) nor %4 (%5); written as %6=%1, which settings set refuses "
                               "until it is corrected")
                       .arg(*file.unknownCabinFanCode)
                       .arg(int(cabinFanArgument(CabinFanMode::Above50)))
                       .arg(QLatin1String(cabinFanModeName(CabinFanMode::Above50)))
                       .arg(int(cabinFanArgument(CabinFanMode::Constant)))
                       .arg(QLatin1String(cabinFanModeName(CabinFanMode::Constant)),
                            QLatin1String(kCabinFanSetting.name)));
    }
}

int printSettings(const HeaterSettingsFile &file, const QString &what, const PortChoice &choice,
                  const QString &fileName = QString())
{
    warnUnusable(file);
    // The header names what was done, the port and the local time.
    const QByteArray text =
        file.format(QStringLiteral("%1 %2, %3")
                        .arg(what, choice.name(), localTimeText(QDateTime::currentDateTime())));
    // An empty name or '-' goes to standard output. Any other name is written as a whole through
    // saveAtomically, and a write failure gives kExitUsage.
    if (fileName.isEmpty() || fileName == kStandardStream) {
        printOutBytes(text);
        return kExitDone;
    }
    QString error;
    if (!saveAtomically(fileName, text, &error)) {
        printError(CliText::tr("cannot write %1: %2").arg(fileName, error));
        return kExitUsage;
    }
    return kExitDone;
}

int runSettingsGet(const CliOptions &options, const PortChoice &choice, HeaterSession &session)
{
    // Progress is handed to readSettings, which reports through it while reading.
    Progress progress;
    const std::optional<HeaterSettingsFile> file = session.readSettings(progress);
    if (!file) {
        return reportNoAnswer(choice, session, CliText::tr("nothing written"));
    }
    return printSettings(*file, CliText::tr("Heater settings read from"), choice, options.file);
}

// Every line of a settings file that cannot be used, so that one round of corrections does.
void reportBadLines(const QString &shownName, const QList<HeaterSettingsFile::Error> &errors)
{
    QStringList lines;
    for (const HeaterSettingsFile::Error &error : errors) {
        if (error.line == 0) {
            printError(CliText::tr("%1: %2; nothing sent").arg(shownName, error.message));
            return;
        }
        printError(QStringLiteral("%1:%2: %3").arg(shownName).arg(error.line).arg(error.message));
        lines.append(QString::number(error.line));
    }
    // The summary lists each bad line number, e.g. 'f.txt: nothing sent; lines that cannot be
    // used: 3, 7'.
    printError(CliText::tr("%1: nothing sent; lines that cannot be used: %2")
                   .arg(shownName, lines.join(QStringLiteral(", "))));
}

// What settings set reads: at most as much as the tool's own settings file may hold, from a
// regular file (opened without blocking, then checked through the open descriptor, so nothing
// swapped in between can hang the program), or from standard input, which may be a pipe.
std::optional<QByteArray> readSettingsInput(const QString &fileName, bool standardInput,
                                            QString *error)
{
    QFile input;
    // Standard input and a named file are opened by different helpers. When a helper fails without
    // filling error, QFile's own error text is used.
    if (standardInput ? !openStandardInput(input) : !openRegularFile(input, fileName, error)) {
        if (error->isEmpty()) {
            *error = input.errorString();
        }
        return std::nullopt;
    }
    // The read is bounded by kMaxSettingsInputBytes, and its error goes back through error.
    return readBounded(input, kMaxSettingsInputBytes, error);
}

// The settings file to write, read and checked before any port is opened.
std::optional<HeaterSettingsFile> loadSettingsFile(const QString &fileName)
{
    const bool standardInput = fileName == kStandardStream;
    // Messages name standard input as '(standard input)' rather than '-'.
    const QString shownName = standardInput ? CliText::tr("(standard input)") : fileName;
    QString readError;
    const std::optional<QByteArray> text = readSettingsInput(fileName, standardInput, &readError);
    if (!text) {
        printError(CliText::tr("cannot read %1: %2").arg(shownName, readError));
        return std::nullopt;
    }
    // parseEveryLine gives either the file or every error it found, so all bad lines are reported
    // in one run.
    const auto parsed = HeaterSettingsFile::parseEveryLine(*text);
    if (const auto *errors = std::get_if<QList<HeaterSettingsFile::Error>>(&parsed)) {
        reportBadLines(shownName, *errors);
        return std::nullopt;
    }
    return std::get<HeaterSettingsFile>(parsed);
}

int runSettingsSet(const HeaterSettingsFile &file, const PortChoice &choice, HeaterSession &session)
{
    using Result = HeaterSession::SettingsWrite::Result;
    Progress progress;
    const HeaterSession::SettingsWrite written = session.writeAndStoreSettings(file, progress);
    // Each failure has its own status: no answer with 'nothing stored', a value confirmed
    // differently with kExitMismatch, and an unanswered store with the outcome unknown.
    switch (written.result) {
    case Result::NoAnswer:
        return reportNoAnswer(choice, session, CliText::tr("nothing stored"));
    case Result::Mismatch:
        printError(CliText::tr("the heater answered %1 with %2, not %3 as sent; nothing stored")
                       .arg(QLatin1String(written.name))
                       .arg(written.answer)
                       .arg(written.sent));
        return kExitMismatch;
    case Result::StoreUnanswered:
        return reportNoAnswer(choice, session,
                              CliText::tr("whether the heater stored the settings is unknown"));
    case Result::Stored:
        break;
    }
    // Read back after storing, so what is printed is what the heater holds rather than the file
    // sent. The read-back always goes to standard output.
    const std::optional<HeaterSettingsFile> readBack = session.readSettings(progress);
    if (!readBack) {
        return reportNoAnswer(choice, session, CliText::tr("the settings were stored"));
    }
    return printSettings(*readBack, CliText::tr("Heater settings stored and read back from"),
                         choice);
}

int runReset(const PortChoice &choice, HeaterSession &session)
{
    Progress progress;
    // Shown while the reset is asked, and cleared before a no-answer is reported.
    progress.show(CliText::tr("restoring the factory settings"));
    if (!session.ask(cmdFactoryReset)) {
        progress.clear();
        return reportNoAnswer(choice, session);
    }
    // The settings read after the reset are printed to standard output as the factory settings.
    const std::optional<HeaterSettingsFile> file = session.readSettings(progress);
    if (!file) {
        return reportNoAnswer(choice, session, CliText::tr("the factory reset was answered"));
    }
    return printSettings(*file, CliText::tr("Factory settings read from"), choice);
}

// --- the commands that talk to the heater ---

int runWithHeater(const CliOptions &options)
{
    // Everything that can be refused is refused before a port is opened.
    std::optional<HeaterSettingsFile> toWrite;
    // The settings file is read and checked before the port is opened, so a bad file exits with
    // kExitUsage without any frame sent.
    if (options.command == CliCommand::SettingsSet) {
        toWrite = loadSettingsFile(options.file);
        if (!toWrite) {
            return kExitUsage;
        }
    }
    // Without --yes, reset only explains itself and exits with kExitUsage.
    if (options.command == CliCommand::Reset && !options.yes) {
        printError(CliText::tr("reset replaces the heater's current and stored settings with "
                               "its factory settings and cannot be undone; back them up "
                               "with \"settings get FILE\", then run \"reset --yes\""));
        return kExitUsage;
    }

    FrameTrace trace; // outlives the session, whose reader writes into it
    HeaterSession session;
    // kExitPort unless choosing the port or opening the trace sets another status through failure.
    int failure = kExitPort;
    const std::optional<PortChoice> choice =
        openChosenPort(options, trace, session.port(), &failure);
    if (!choice) {
        return failure;
    }

    // Ports and Serve are not run here; if they arrive, they give kExitUsage.
    const int status = [&] {
        switch (options.command) {
        case CliCommand::Status:
            return runStatus(options, *choice, session);
        case CliCommand::SettingsGet:
            return runSettingsGet(options, *choice, session);
        case CliCommand::SettingsSet:
            return runSettingsSet(*toWrite, *choice, session);
        case CliCommand::Reset:
            return runReset(*choice, session);
        case CliCommand::Start:
            return runStartStop(cmdStart, *choice, session);
        case CliCommand::Stop:
            return runStartStop(cmdStop, *choice, session);
        case CliCommand::Monitor:
            return Monitor(session, options).run();
        case CliCommand::Ports:
        case CliCommand::Serve:
            break;
        }
        return int(kExitUsage);
    }();
    // The trace is checked once the command is over, whatever its status.
    return checkTrace(trace, options.traceFile, status);
}

} // namespace

// Flushes the trace and, when writing it failed, names the file. A run that was done then ends
// with kExitUsage, while any other status is kept: 0 becomes 2, and 4 stays 4.
int checkTrace(FrameTrace &trace, const QString &path, int status)
{
    trace.flush();
    const QString failure = trace.failure();
    if (failure.isEmpty()) {
        return status;
    }
    printError(QStringLiteral("cannot write the trace file %1: %2; the trace is incomplete")
                   .arg(path, failure));
    return status == kExitDone ? int(kExitUsage) : status;
}

std::optional<PortChoice> openChosenPort(const CliOptions &options, FrameTrace &trace,
                                         PortUnit &port, int *failure)
{
    // Port choice and trace come first. open runs only with both in place, and a failure to open
    // sets kExitPort.
    std::optional<PortChoice> choice = choosePortWithTrace(options, trace, port, failure);
    if (choice && !choice->open(port)) {
        *failure = kExitPort;
        return std::nullopt;
    }
    return choice;
}

std::optional<PortChoice> choosePortWithTrace(const CliOptions &options, FrameTrace &trace,
                                              PortUnit &port, int *failure)
{
    // fromOptions fills failure itself when it refuses the options.
    std::optional<PortChoice> choice = PortChoice::fromOptions(options, failure);
    if (!choice) {
        return std::nullopt;
    }
    // A trace file that cannot be opened gives kExitUsage, and no port is opened.
    if (!options.traceFile.isEmpty()) {
        QString error;
        if (!trace.open(options.traceFile, &error)) {
            printError(
                CliText::tr("cannot open the trace file %1: %2").arg(options.traceFile, error));
            *failure = kExitUsage;
            return std::nullopt;
        }
        // From here on, the port writes every frame into trace.
        port.setTrace(&trace);
    }
    return choice;
}

int runCli(const CliOptions &options)
{
    // ports takes its own path because it needs no session, trace or port; outOfPlace has already
    // refused --port, --device and --trace for it.
    if (options.command == CliCommand::Ports) {
        return runPorts(options);
    }
    return runWithHeater(options);
}
