#include "port_choice.h"

#include "cli_command_line.h"
#include "cli_output.h"
#include "exit_status.h"
#include "port_names.h"
#include "port_table.h"
#include "port_unit.h"
#include "user_settings.h"

namespace {

// What the user reads when a port does not open: which port, which device, and the system's
// own reason.
QString openFailureText(const PortChoice &choice, const QString &systemError)
{
    return QStringLiteral("cannot open %1: %2").arg(choice.name(), systemError);
}

std::optional<PortChoice> fromTable(const QString &entry, int *failure)
{
    const QString canonical = PortEntryName(PortNumberOf(entry));
    const std::optional<PortDevice> device = PortTable::load().device(canonical);
    if (!device) {
        PrintError(QStringLiteral("%1 is not in the port table: no Devices entry and no serial "
                                  "device has that number (calvento-cli ports lists them)")
                       .arg(canonical));
        *failure = kExitPort;
        return std::nullopt;
    }
    return PortChoice{canonical, device->path};
}

} // namespace

QString PortChoice::name() const
{
    return entry.isEmpty() ? device : QStringLiteral("%1 (%2)").arg(entry, device);
}

std::optional<PortChoice> PortChoice::fromOptions(const CliOptions &options, int *failure)
{
    if (!options.devicePath.isEmpty()) {
        return PortChoice{QString(), options.devicePath};
    }
    if (!options.portEntry.isEmpty()) {
        return fromTable(options.portEntry, failure);
    }
    const std::optional<QString> remembered = UserSettings::port();
    if (!remembered || PortNumberOf(*remembered) == 0) {
        PrintError(QStringLiteral("no port given and none remembered by the tool; name one with "
                                  "--port COMn or --device PATH"));
        *failure = kExitPort;
        return std::nullopt;
    }
    return fromTable(*remembered, failure);
}

bool PortChoice::open(PortUnit &port) const
{
    if (port.OpenDevice(device)) {
        return true;
    }
    PrintError(openFailureText(*this, port.lastOpenErrorText()));
    return false;
}

PortAvailability PortAvailability::of(const QString &devicePath)
{
    QString reason;
    switch (PortUnit::ProbeDevice(devicePath, &reason)) {
    case QSerialPort::NoError:
        return {true, QStringLiteral("ok"), {}};
    case QSerialPort::DeviceNotFoundError:
        return {false, QStringLiteral("missing"), reason};
    default:
        return {false, QStringLiteral("cannot open"), reason};
    }
}
