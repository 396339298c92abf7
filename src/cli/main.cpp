// calvento-cli: the heater from a terminal and from scripts, through the same link library as
// the tool's window; with serve, the heater for a web page and home automation.
#include "cli_command_line.h"
#include "cli_commands.h"
#include "cli_output.h"
#include "exit_status.h"

#ifdef CALVENTO_HAS_REMOTE
#include "serve_command.h"
#endif

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("calvento-cli"));
    const CliCommandLine commandLine(QCoreApplication::arguments());
    if (!commandLine.runs()) {
        return commandLine.finish();
    }
    if (commandLine.options().command == CliCommand::Serve) {
#ifdef CALVENTO_HAS_REMOTE
        return RunServe(commandLine.options());
#else
        PrintError(QStringLiteral("serve is not part of this build"));
        return kExitUsage;
#endif
    }
    return RunCli(commandLine.options());
}
