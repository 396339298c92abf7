#pragma once

#include <QMap>
#include <QSerialPortInfo>
#include <QString>
#include <optional>

struct PortDevice
{
    QString path;        // what is opened: \\.\COM7, /dev/ttyUSB0, /dev/pts/3 ...
    QString description; // what the system says of it, may be empty
};

// Maps the port-list numbers ("COM7") to devices.
// Windows: COMn is the device \\.\COMn.
// Unix: the user's "Devices" entries come first; the serial devices that the system
// reports, ordered ttyS, ttyUSB, ttyACM, then the rest, each by its number, take the
// lowest numbers that no Devices entry uses.
class PortTable
{
public:
    static PortTable load();

    // Where the serial devices the system reports come from; tests swap in their own list
    // so that the machine's real ports stay out of their way.
    using SystemPortsProvider = QList<QSerialPortInfo> (*)();
    static void setSystemPortsProvider(SystemPortsProvider provider);

    // A table of the given entries alone; for tests.
    static PortTable fromDevices(const QMap<int, PortDevice> &devices);

    // The numbers of the table's entries, in rising order.
    QList<int> numbers() const { return m_devices.keys(); }

    std::optional<PortDevice> device(int number) const;
    std::optional<PortDevice> device(const QString &entry) const;

    // The device path of an entry in the table as it stands now; what a port unit is handed
    // to open port-list entries by name.
    static std::optional<QString> devicePathOf(const QString &entry);

private:
    // The serial devices the system reports, from the provider in force.
    static QList<QSerialPortInfo> systemPorts();

    QMap<int, PortDevice> m_devices;
};

// Orders system device names the way the table numbers them: ttyS, ttyUSB, ttyACM, then
// the rest, each by its trailing number. Exposed for tests.
bool systemPortLessThan(const QString &a, const QString &b);
