/*
 * Maps port numbers to device paths and descriptions. On Windows every number in range is simply a
 * COM device, and the table keeps only descriptions. Elsewhere, load gives the user's configured
 * devices their saved numbers. It then hands the remaining system ports, sorted by family and
 * number, the lowest free numbers. Devices are compared by resolved path, so a symlink and its
 * target count as one, and the system list comes from a replaceable provider read on each load.
 */
#include "port_table.h"

#include "port_names.h"
#include "user_settings.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>
#include <algorithm>

namespace {

// ttyS ranks 0, ttyUSB 1, ttyACM 2 and anything else 3. The prefix must be followed by a digit, so
// ttySAC0 ranks 3.
int familyRank(const QString &name)
{
    static const char *const kFamilies[] = {"ttyS", "ttyUSB", "ttyACM"};
    for (int i = 0; i < 3; ++i) {
        const QString family = QLatin1String(kFamilies[i]);
        if (name.startsWith(family) && name.size() > family.size() &&
            name.at(family.size()).isDigit()) {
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
    // A name with no trailing digits, or with too many for an int, gives -1.
    const int number = name.mid(i).toInt(&ok);
    return {name.left(i), ok ? number : -1};
}

PortTable::SystemPortsProvider g_systemPorts = &QSerialPortInfo::availablePorts;

} // namespace

void PortTable::setSystemPortsProvider(SystemPortsProvider provider)
{
    // A null provider restores the system's own list.
    g_systemPorts = provider ? provider : &QSerialPortInfo::availablePorts;
}

QString ResolveDevicePath(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing device keeps the
    // path it was given.
    return resolved.isEmpty() ? path : resolved;
}

bool SystemPortLessThan(const QString &a, const QString &b)
{
    const int rankA = familyRank(a);
    const int rankB = familyRank(b);
    if (rankA != rankB) {
        return rankA < rankB;
    }
    const auto [stemA, numberA] = splitTrailingNumber(a);
    const auto [stemB, numberB] = splitTrailingNumber(b);
    if (stemA != stemB) {
        return stemA < stemB;
    }
    // Numbers compare as numbers, so ttyS2 sorts before ttyS10.
    return numberA < numberB;
}

PortTable PortTable::fromDevices(const QMap<int, PortDevice> &devices)
{
    PortTable table;
    table.m_devices = devices;
    return table;
}

#ifdef Q_OS_WIN

PortTable PortTable::load()
{
    PortTable table;
    for (const QSerialPortInfo &info : g_systemPorts()) {
        const int number = PortNumberOf(info.portName());
        if (number != 0) {
            // Names for which PortNumberOf gives 0 are left out.
            table.m_devices.insert(number, {QString(), info.description()});
        }
    }
    return table;
}

std::optional<PortDevice> PortTable::device(int number) const
{
    if (number < kFirstPortNumber || number > kLastPortNumber) {
        return std::nullopt;
    }
    // Any number in range gives a COM path, listed or not; an unlisted one has an empty
    // description.
    return PortDevice{QStringLiteral("\\\\.\\COM") + QString::number(number),
                      m_devices.value(number).description};
}

#else

PortTable PortTable::load()
{
    PortTable table;
    QSet<QString> taken;
    const QMap<int, QString> userDevices = UserSettings::devices();
    QList<QSerialPortInfo> system = g_systemPorts();
    for (auto it = userDevices.cbegin(); it != userDevices.cend(); ++it) {
        QString description;
        for (const QSerialPortInfo &info : system) {
            // The last matching system port supplies the description. A configured device that is
            // not present now keeps an empty description but still gets its number.
            if (ResolveDevicePath(info.systemLocation()) == ResolveDevicePath(it.value())) {
                description = info.description();
            }
        }
        table.m_devices.insert(it.key(), {it.value(), description});
        taken.insert(ResolveDevicePath(it.value()));
    }

    std::sort(system.begin(), system.end(), [](const auto &a, const auto &b) {
        return SystemPortLessThan(a.portName(), b.portName());
    });
    int next = kFirstPortNumber;
    for (const QSerialPortInfo &info : system) {
        if (taken.contains(ResolveDevicePath(info.systemLocation()))) {
            continue;
        }
        // Skips numbers the user already holds, so system ports fill the gaps around them.
        while (table.m_devices.contains(next)) {
            ++next;
        }
        // System ports beyond the last number are dropped.
        if (next > kLastPortNumber) {
            break;
        }
        table.m_devices.insert(next, {info.systemLocation(), info.description()});
    }
    return table;
}

std::optional<PortDevice> PortTable::device(int number) const
{
    const auto it = m_devices.constFind(number);
    if (it == m_devices.cend()) {
        return std::nullopt;
    }
    return *it;
}

#endif

std::optional<PortDevice> PortTable::device(const QString &entry) const
{
    const int number = PortNumberOf(entry);
    return number == 0 ? std::nullopt : device(number);
}
