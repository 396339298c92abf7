#pragma once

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
};

// The command line of calvento-cli, checked: every option belongs to the command given.
struct CliOptions
{
    CliCommand command = CliCommand::Status;
    QString portEntry;  // --port COMn
    QString devicePath; // --device PATH
    QString file;       // settings get [FILE], settings set FILE; "-" is standard input/output
    bool json = false;
    bool yes = false;
    bool csv = false;
    double intervalSeconds = 1.0;
    int count = 0; // monitor rounds; 0 runs until stopped
};

// What to do instead of a command: print help or the version (exit 0), or refuse a wrong
// command line (exit 2).
struct CliEarlyExit
{
    int status = 0;
    QString output; // for standard output
    QString error;  // for standard error
};

struct CliParse
{
    std::optional<CliOptions> options;
    CliEarlyExit early;
};

// Takes the whole argument list, the program name first.
CliParse ParseCliOptions(const QStringList &arguments);
