#pragma once

#include "program_command_line.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

enum class CliCommand
{
    Ports,
    Status,
    SettingsGet,
    SettingsSet,
    Reset,
    Start,
    Stop,
    Monitor,
    Serve,
};

// What calvento-cli is asked to do; every option given belongs to the command.
struct CliOptions
{
    CliCommand command = CliCommand::Status;
    QString portEntry;  // --port COMn
    QString devicePath; // --device PATH
    QString traceFile;  // --trace FILE: the frame trace, as the tool writes it
    QString file;       // settings get [FILE], settings set FILE; "-" is standard input/output
    bool json = false;
    bool names = false; // ports --names
    bool yes = false;
    bool csv = false;
    double intervalSeconds = 1.0;
    int count = 0; // monitor rounds; 0 runs until stopped

    // serve
    QHostAddress listenAddress{QHostAddress::LocalHost}; // --listen ADDR:PORT
    quint16 listenPort = 8089;
    QString tokenFile; // --token-file FILE; empty: the default under the user's configuration
    QString mqttHost;  // --mqtt HOST:PORT; empty: no MQTT
    quint16 mqttPort = 1883;
    QString mqttCredentials; // --mqtt-credentials FILE
    QString mqttNode;        // --mqtt-node NAME; empty: the host name and the port
};

// The command line of calvento-cli, with the habits of every program of the project (see
// ProgramCommandLine): --help and --version print and end with status 0, a wrong command line
// prints the error and a pointer to --help on standard error and ends with status 2. Its texts
// are in the language installed before it is made (see cli_language.h).
class CliCommandLine
{
public:
    // Takes the whole argument list, the program name first.
    explicit CliCommandLine(const QStringList &arguments);

    bool runs() const { return m_commandLine.runs(); }
    const CliOptions &options() const { return m_options; }
    // Prints the help, the version or the error; returns the exit status.
    int finish() const { return m_commandLine.finish(); }

private:
    struct Options;
    void readCommand(const Options &declared);
    bool readServe(const Options &declared);

    ProgramCommandLine m_commandLine;
    CliOptions m_options;
};
