#pragma once

#include <QString>

struct CliOptions;
class FrameTrace;

// Runs a command of calvento-cli other than serve and returns its exit status. Needs a
// QCoreApplication: the exchange with the heater runs on its event loop.
int RunCli(const CliOptions &options);

// Opens the frame trace a command was given with --trace; says why on standard error when it
// cannot be opened.
bool OpenTraceFile(FrameTrace &trace, const QString &fileName);
