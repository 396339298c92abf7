// calvento-cli: the heater from a terminal and from scripts, through the same link library as
// the tool's window. Qt Core and Serial Port only.
#include "cli_commands.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("calvento-cli"));
    return RunCli(QCoreApplication::arguments());
}
