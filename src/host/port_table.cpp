/*
 * Orders the system's serial device names and looks up entries in a table of devices keyed by port
 * number. The list of system ports comes through a replaceable provider held in one file-level
 * pointer, which defaults to QSerialPortInfo::availablePorts.
 */
#include "port_table.h"

#include "port_names.h"

#include <QSerialPortInfo>
#include <utility>

namespace {

int familyRank(const QString &name)
{
    static const char *const kFamilies[] = {"ttyS", "ttyUSB", "ttyACM"};
    for (int i = 0; i < 3; ++i) {
        const QString family = QLatin1String(kFamilies[i]);
        if (name.startsWith(family) && name.size() > family.size() &&
            name.at(family.size()).isDigit()) {
            // Ranks by family: ttyS is 0, ttyUSB 1, ttyACM 2; a name without a digit right after
            // the family, such as ttyUSBx, ranks 3 with all other names.
            return i;
        }
    }
    return 3;
}

// Splits "ttyUSB12" into "ttyUSB" and 12; a name without a trailing number gives -1.
std::pair<QString, int> splitTrailingNumber(const QString &name)
{
    qsizetype i = name.size();
    while (i > 0 && name.at(i - 1).isDigit()) {
        --i;
    }
    bool ok = false;
    // An empty tail fails toInt, so the number becomes -1: "ttyS" gives ("ttyS", -1).
    const int number = name.mid(i).toInt(&ok);
    return {name.left(i), ok ? number : -1};
}

PortTable::SystemPortsProvider g_systemPorts = &QSerialPortInfo::availablePorts;

} // namespace

void PortTable::setSystemPortsProvider(SystemPortsProvider provider)
{
    // A null provider restores the default, so systemPorts never calls through a null pointer.
    g_systemPorts = provider ? provider : &QSerialPortInfo::availablePorts;
}

QList<QSerialPortInfo> PortTable::systemPorts()
{
    return g_systemPorts();
}

bool systemPortLessThan(const QString &a, const QString &b)
{
    const int rankA = familyRank(a);
    const int rankB = familyRank(b);
    // Families come first, so every ttyS sorts before any ttyUSB; within one stem the numbers
    // compare as numbers, so ttyUSB2 comes before ttyUSB10.
    if (rankA != rankB) {
        return rankA < rankB;
    }
    const auto [stemA, numberA] = splitTrailingNumber(a);
    const auto [stemB, numberB] = splitTrailingNumber(b);
    if (stemA != stemB) {
        return stemA < stemB;
    }
    return numberA < numberB;
}

PortTable PortTable::fromDevices(const QMap<int, PortDevice> &devices)
{
    PortTable table;
    table.m_devices = devices;
    return table;
}

std::optional<PortDevice> PortTable::device(const QString &entry) const
{
    const int number = portNumberOf(entry);
    // An entry outside COM1..COM255 yields nothing without any lookup.
    return number == 0 ? std::nullopt : device(number);
}

std::optional<QString> PortTable::devicePathOf(const QString &entry)
{
    // Looks the entry up in the table that load() gives.
    const std::optional<PortDevice> device = load().device(entry);
    return device ? std::optional<QString>(device->path) : std::nullopt;
}
