#pragma once

// What calvento-cli tells the shell; scripts rely on these numbers.
enum ExitStatus : int
{
    kExitDone = 0,
    kExitUsage = 2,      // a wrong command line, or a settings file that cannot be read or used
    kExitPort = 3,       // no port named or remembered, or the port cannot be opened
    kExitNoAnswer = 4,   // the heater did not answer a command after three sends
    kExitMismatch = 5,   // the heater answered a setting with another value than was sent
    kExitNotStopped = 6, // start: the heater is not stopped (mode 0); nothing was sent
};
