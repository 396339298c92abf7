// calvento-cli: the heater from a terminal and from scripts, through the same link library as
// the tool's window; with serve, the heater for a web page and home automation.
#include "cli_command_line.h"
#include "cli_commands.h"
#include "cli_language.h"
#include "cli_output.h"
#include "exit_status.h"

#ifdef CALVENTO_HAS_REMOTE
#include "serve_command.h"
#endif

#include <QCoreApplication>
#include <QLoggingCategory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("calvento-cli"));
    installCliLanguage(app, chooseCliLanguage(languageOptionValue(QCoreApplication::arguments())));
    const CliCommandLine commandLine(QCoreApplication::arguments());
    if (!commandLine.runs()) {
        return commandLine.finish();
    }
    if (commandLine.options().command == CliCommand::Serve) {
#ifdef CALVENTO_HAS_REMOTE
        // The server's log, its page and its API keep their own texts.
        removeCliLanguage(app);
        return runServe(commandLine.options());
#else
        printError(QStringLiteral("serve is not part of this build"));
        return kExitUsage;
#endif
    }
    // Every failure of the line reaches the user as this program's own message (the port's
    // diagnosis, "no answer", the monitor's notes); the link's warnings would say it twice.
    // QT_LOGGING_RULES, read after these rules, brings them back: calvento.link=true.
    QLoggingCategory::setFilterRules(QStringLiteral("calvento.link.warning=false"));
    return runCli(commandLine.options());
}
