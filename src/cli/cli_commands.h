#pragma once

#include <QStringList>

// Runs calvento-cli with the given arguments (the program name first) and returns its exit
// status. Needs a QCoreApplication: the exchange with the heater runs on its event loop.
int RunCli(const QStringList &arguments);
