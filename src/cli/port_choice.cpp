/*
 * Works out which serial device a command talks through, and says why a device does not open.
 * fromOptions takes --device first, then --port, then the port the tool remembers. The last two go
 * through fromTable, which looks the entry up in the port table. open and tryOpen call
 * PortUnit::OpenDevice and build a PortDiagnosis from its error when it fails.
 * PortAvailability::of only probes the device. It maps the diagnosis through stateOf, which
 * portFailureName also uses, to a stable key and a translated text.
 */
#include "port_choice.h"

#include "cli_command_line.h"
#include "cli_output.h"
#include "cli_text.h"
#include "exit_status.h"
#include "port_diagnosis.h"
#include "port_names.h"
#include "port_table.h"
#include "port_unit.h"
#include "user_settings.h"

namespace {

std::optional<PortChoice> fromTable(const QString &entry, int *failure)
{
    // The entry is reduced to its number and rebuilt, so the lookup and the error message both use
    // the table's own name for the port.
    const QString canonical = portEntryName(portNumberOf(entry));
    const std::optional<PortDevice> device = PortTable::load().device(canonical);
    if (!device) {
        printError(CliText::tr("%1 is not in the port table: no Devices entry and no serial "
                               "device has that number (calvento-cli ports lists them)")
                       .arg(canonical));
        *failure = kExitPort;
        return std::nullopt;
    }
    return PortChoice{canonical, device->path};
}

// The state of a port: its stable key, as JSON carries it, and its shown name.
std::pair<QString, QString> stateOf(PortFailure kind)
{
    // Both access failures share one state. Other and any value not listed here fall through to
    // the "cannot open" pair below the switch.
    switch (kind) {
    case PortFailure::NoGroupAccess:
    case PortFailure::NoAccess:
        return {QStringLiteral("no permission"), CliText::tr("no permission")};
    case PortFailure::InUse:
        return {QStringLiteral("in use"), CliText::tr("in use")};
    case PortFailure::StaleLock:
        return {QStringLiteral("stale lock"), CliText::tr("stale lock")};
    case PortFailure::NotSerial:
        return {QStringLiteral("not a serial device"), CliText::tr("not a serial device")};
    case PortFailure::Gone:
        return {QStringLiteral("missing"), CliText::tr("missing")};
    case PortFailure::Other:
        break;
    }
    return {QStringLiteral("cannot open"), CliText::tr("cannot open")};
}

// The diagnosis as this program tells it: a port held through a lock file is told by its
// holder, without Qt's words about the lock.
PortDiagnosis diagnose(const QString &device, QSerialPort::SerialPortError error,
                       const QString &systemReason)
{
    const PortOpenFacts facts = gatherPortOpenFacts(device, error, systemReason);
    PortDiagnosis diagnosis = diagnosePortOpen(facts);
    // Clearing the reason makes the text name only the lock's holder. PortAvailability::of tests
    // this reason for emptiness, so it then drops the system's words as well.
    if (refusedByLockFile(facts, diagnosis)) {
        diagnosis.reason.clear();
    }
    return diagnosis;
}

} // namespace

QString portFailureName(PortFailure kind)
{
    return stateOf(kind).first;
}

QString PortChoice::name() const
{
    // Example: entry "COM3" with device "/dev/ttyUSB0" gives "COM3 (/dev/ttyUSB0)". A device named
    // with --device has no entry and shows as the path alone.
    return entry.isEmpty() ? device : QStringLiteral("%1 (%2)").arg(entry, device);
}

std::optional<PortChoice> PortChoice::fromOptions(const CliOptions &options, int *failure)
{
    // *failure is written only on the paths that return nullopt, so a caller may read it only
    // then.
    if (!options.devicePath.isEmpty()) {
        return PortChoice{QString(), options.devicePath};
    }
    if (!options.portEntry.isEmpty()) {
        return fromTable(options.portEntry, failure);
    }
    const std::optional<QString> remembered = UserSettings::port();
    // A remembered name whose number comes out as 0 counts as no remembered port.
    if (!remembered || portNumberOf(*remembered) == 0) {
        printError(CliText::tr("no port given and none remembered by the tool; name one with "
                               "--port COMn or --device PATH"));
        *failure = kExitPort;
        return std::nullopt;
    }
    return fromTable(*remembered, failure);
}

bool PortChoice::open(PortUnit &port) const
{
    PortDiagnosis diagnosis;
    // tryOpen fills the diagnosis only when the open fails; on success the default-built one goes
    // unused.
    if (tryOpen(port, &diagnosis)) {
        return true;
    }
    printError(CliText::tr("cannot open %1\n%2").arg(name(), diagnosis.text()));
    return false;
}

bool PortChoice::tryOpen(PortUnit &port, PortDiagnosis *why) const
{
    if (port.OpenDevice(device)) {
        return true;
    }
    *why = diagnose(device, port.lastOpenError(), port.lastOpenErrorText());
    return false;
}

PortAvailability PortAvailability::of(const QString &devicePath)
{
    QString systemReason;
    const QSerialPort::SerialPortError error = PortUnit::ProbeDevice(devicePath, &systemReason);
    if (error == QSerialPort::NoError) {
        return {true, QStringLiteral("ok"), CliText::tr("ok"), {}, {}, {}};
    }
    const PortDiagnosis diagnosis = diagnose(devicePath, error, systemReason);
    // The first element is the key that JSON carries; the second is the text in the language of
    // the texts.
    const auto [state, stateText] = stateOf(diagnosis.kind);
    // The system's words alone, where the diagnosis keeps them.
    const QString reason = diagnosis.reason.isEmpty() ? QString() : systemReason;
    return {false, state, stateText, diagnosis.message, reason, diagnosis.fix};
}
