// The port table on Windows: COMn is the device \\.\COMn for every n, so the port search tries
// all 255; the system's list only lends the descriptions.
#include "port_names.h"
#include "port_table.h"

PortTable PortTable::load()
{
    PortTable table;
    for (const QSerialPortInfo &info : systemPorts()) {
        const int number = portNumberOf(info.portName());
        if (number != 0) {
            table.m_devices.insert(number, {comDevicePath(number), info.description()});
        }
    }
    return table;
}

std::optional<PortDevice> PortTable::device(int number) const
{
    const QString path = comDevicePath(number);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return PortDevice{path, m_devices.value(number).description};
}
