#pragma once

#include <QString>
#include <optional>

struct CliOptions;
struct PortDiagnosis;
enum class PortFailure;
class PortUnit;

// The port a command talks through: named by --device, by --port, or remembered by the tool.
// Nothing is ever probed: a command without a named or remembered port opens none.
struct PortChoice
{
    QString entry;  // "COM3"; empty when the device was named directly
    QString device; // what is opened

    // "COM3 (/dev/ttyUSB0)" or just the device.
    QString name() const;

    // The port of the options, or the remembered one through the port table. Says why on
    // standard error when there is none; the exit status is then in *failure.
    static std::optional<PortChoice> fromOptions(const CliOptions &options, int *failure);

    // Opens the port as the window does; when it does not open, tells on standard error what
    // the window's error dialog tells: what stood in the way, the system's words, the fix.
    bool open(PortUnit &port) const;
    // Opens the port silently; when it does not open, *why says what stood in the way.
    bool tryOpen(PortUnit &port, PortDiagnosis *why) const;
};

// "no permission", "in use", "stale lock", "not a serial device", "missing" or "cannot open".
QString portFailureName(PortFailure kind);

// Whether a device of the port table can be opened right now, as the ports command lists it.
struct PortAvailability
{
    bool ok = false;
    // "ok", "no permission", "in use", "stale lock", "not a serial device", "missing" or
    // "cannot open": a stable key, in English whatever the language.
    QString state;
    QString stateText; // the state in the language of the texts
    QString message;   // what stood in the way, naming who holds the device where that is known
    QString reason;    // the system's own words
    QString fix;       // what mends it, where there is something to do

    static PortAvailability of(const QString &devicePath);
};
