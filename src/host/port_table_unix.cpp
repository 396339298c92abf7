// The port table on Unix systems: the user's Devices entries, then the system's serial devices.
#include "device_path.h"
#include "port_names.h"
#include "port_table.h"
#include "user_settings.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

PortTable PortTable::load()
{
    PortTable table;
    QSet<QString> taken;
    // Each user entry keeps its own number; its description comes from a system port whose
    // resolved path matches, the last match winning, so a link and its target count as one device.
    const QMap<int, QString> userDevices = UserSettings::devices();
    QList<QSerialPortInfo> system = systemPorts();
    for (auto it = userDevices.cbegin(); it != userDevices.cend(); ++it) {
        QString description;
        for (const QSerialPortInfo &info : system) {
            if (resolveDevicePath(info.systemLocation()) == resolveDevicePath(it.value())) {
                description = info.description();
            }
        }
        table.m_devices.insert(it.key(), {it.value(), description});
        // Resolved paths are recorded so the system loop below skips a device the user already
        // listed, even under another name.
        taken.insert(resolveDevicePath(it.value()));
    }

    // Sorting by systemPortLessThan makes numbers follow the ttyS, ttyUSB, ttyACM, rest order.
    std::sort(system.begin(), system.end(), [](const auto &a, const auto &b) {
        return systemPortLessThan(a.portName(), b.portName());
    });
    int next = kFirstPortNumber;
    for (const QSerialPortInfo &info : system) {
        if (taken.contains(resolveDevicePath(info.systemLocation()))) {
            continue;
        }
        // Numbers held by user entries are skipped; with the first two numbers taken, the first
        // system device gets the third. A number just given is skipped here on the next pass.
        while (table.m_devices.contains(next)) {
            ++next;
        }
        // Devices left once the numbers run out get no entry.
        if (next > kLastPortNumber) {
            break;
        }
        table.m_devices.insert(next, {info.systemLocation(), info.description()});
    }
    return table;
}

std::optional<PortDevice> PortTable::device(int number) const
{
    // An unknown number gives nullopt instead of an empty device.
    const auto it = m_devices.constFind(number);
    if (it == m_devices.cend()) {
        return std::nullopt;
    }
    return *it;
}
