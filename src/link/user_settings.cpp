#include "user_settings.h"

#include "port_names.h"

#include <QSettings>

namespace {

const char *const kPortKey = "Port";
const char *const kDevicesGroup = "Devices";

// QSettings parses the file only when keys are asked for, and only then does its
// status tell whether the file could be read and parsed. A file it cannot read counts as no
// settings at all.
bool readable(const QSettings &settings)
{
    settings.allKeys();
    return settings.status() == QSettings::NoError;
}

} // namespace

std::optional<QString> UserSettings::port()
{
    const QSettings settings(QSettings::UserScope, QStringLiteral("Calvento"));
    if (!readable(settings)) {
        return std::nullopt;
    }
    const QVariant value = settings.value(kPortKey);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    QString text = value.toString();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

void UserSettings::savePort(const QString &entry)
{
    QSettings settings(QSettings::UserScope, QStringLiteral("Calvento"));
    settings.setValue(kPortKey, entry);
}

QMap<int, QString> UserSettings::devices()
{
    QMap<int, QString> table;
    QSettings settings(QSettings::UserScope, QStringLiteral("Calvento"));
    if (!readable(settings)) {
        return table;
    }
    settings.beginGroup(kDevicesGroup);
    for (const QString &key : settings.childKeys()) {
        const int number = PortNumberOf(key);
        const QVariant value = settings.value(key);
        if (number == 0 || value.typeId() != QMetaType::QString || value.toString().isEmpty()) {
            continue;
        }
        table.insert(number, value.toString());
    }
    return table;
}

void UserSettings::saveDevice(int number, const QString &devicePath)
{
    QSettings settings(QSettings::UserScope, QStringLiteral("Calvento"));
    settings.beginGroup(kDevicesGroup);
    settings.setValue(PortEntryName(number), devicePath);
}
