#pragma once

#include "port_choice.h"

#include <optional>

struct CliOptions;
class FrameTrace;
class PortUnit;

// Runs a command of calvento-cli other than serve and returns its exit status. Needs a
// QCoreApplication: the exchange with the heater runs on its event loop.
int runCli(const CliOptions &options);

// Opens the port the options name or the tool remembers, writing into the trace of --trace
// when there is one (the trace must outlive the port unit). Nothing when there is no port, the
// trace or the port does not open: the reason is then on standard error and the exit status
// in *failure.
std::optional<PortChoice> openChosenPort(const CliOptions &options, FrameTrace &trace,
                                         PortUnit &port, int *failure);
// The same without opening the port, for a caller that opens it itself.
std::optional<PortChoice> choosePortWithTrace(const CliOptions &options, FrameTrace &trace,
                                              PortUnit &port, int *failure);

// After a command: the exit status, or 2 with the reason on standard error when the trace of
// --trace could not be written (a status that tells of a failure already is kept).
int checkTrace(FrameTrace &trace, const QString &path, int status);
