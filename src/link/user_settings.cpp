/*
 * Keeps the per-user settings. On Windows it goes through QSettings, with an empty device table,
 * no problems, and saveDevice() failing. Elsewhere it goes through a SettingsFile at the generic
 * config location, with Port in the General group and COMn-to-device-path entries in Devices.
 * Reads go through readAndReport(), which logs each distinct problem text once per run.
 */
#include "user_settings.h"

#include "link_logging.h"
#include "port_names.h"

#include <QSet>

namespace {

const QString kPortKey = QStringLiteral("Port");
const QString kGeneralGroup = QStringLiteral("General");
const QString kDevicesGroup = QStringLiteral("Devices");

} // namespace

#ifdef Q_OS_WIN

#include <QSettings>

std::optional<QString> UserSettings::port()
{
    const QSettings settings(QSettings::UserScope, QStringLiteral("Calvento"));
    const QVariant value = settings.value(kPortKey);
    // A value of another type, or an empty text, counts as not set.
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

bool UserSettings::savePort(const QString &entry)
{
    QSettings settings(QSettings::UserScope, QStringLiteral("Calvento"));
    // Writes only on a change; sync() still runs so that status() reports whether the store could
    // be written.
    if (settings.value(kPortKey).toString() != entry) {
        settings.setValue(kPortKey, entry);
    }
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QMap<int, QString> UserSettings::devices()
{
    return {};
}

bool UserSettings::saveDevice(int, const QString &)
{
    return false;
}

QString UserSettings::location()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Calvento")).fileName();
}

QStringList UserSettings::problems()
{
    return {};
}

#else

#include "settings_file.h"

#include <QStandardPaths>

namespace {

bool isPortEntry(const SettingsFile::Entry &entry)
{
    // A key PortNumberOf() maps to 0, or an empty device path, makes the entry malformed.
    return PortNumberOf(entry.key) != 0 && !entry.value.isEmpty();
}

QStringList problemTexts(const SettingsFile &file)
{
    QStringList texts;
    for (const SettingsFile::Problem &problem : file.problems()) {
        texts.append(problem.text());
    }
    // The same test devices() uses to skip entries, so every skipped entry is reported.
    for (const SettingsFile::Entry &entry : file.entries(kDevicesGroup)) {
        if (!isPortEntry(entry)) {
            texts.append(
                SettingsFile::Problem{UserSettings::location(), entry.line,
                                      QStringLiteral("not a port entry COM1..COM255=<device>")}
                    .text());
        }
    }
    return texts;
}

// Each problem is said once per run, however often the file is read.
SettingsFile readAndReport()
{
    // Lives for the whole process; the text includes the line number, so an entry that moves to
    // another line is reported again.
    static QSet<QString> reported;
    SettingsFile file = SettingsFile::read(UserSettings::location());
    for (const QString &text : problemTexts(file)) {
        if (!reported.contains(text)) {
            reported.insert(text);
            qCWarning(lcSettings).noquote() << text;
        }
    }
    return file;
}

} // namespace

QString UserSettings::location()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Calvento.conf");
}

std::optional<QString> UserSettings::port()
{
    // A missing and an empty Port both give nothing.
    std::optional<QString> value = readAndReport().value(kGeneralGroup, kPortKey);
    if (!value || value->isEmpty()) {
        return std::nullopt;
    }
    return value;
}

bool UserSettings::savePort(const QString &entry)
{
    QString error;
    if (SettingsFile::setValue(location(), kGeneralGroup, kPortKey, entry, &error)) {
        return true;
    }
    qCWarning(lcSettings).noquote()
        << QStringLiteral("%1: the port %2 was not stored: %3").arg(location(), entry, error);
    return false;
}

QMap<int, QString> UserSettings::devices()
{
    QMap<int, QString> table;
    for (const SettingsFile::Entry &entry : readAndReport().entries(kDevicesGroup)) {
        if (isPortEntry(entry)) {
            // A later entry for the same number replaces an earlier one, in the order entries()
            // returns them.
            table.insert(PortNumberOf(entry.key), entry.value);
        }
    }
    return table;
}

bool UserSettings::saveDevice(int number, const QString &devicePath)
{
    QString error;
    if (SettingsFile::setValue(location(), kDevicesGroup, PortEntryName(number), devicePath,
                               &error)) {
        return true;
    }
    qCWarning(lcSettings).noquote() << QStringLiteral("%1: %2").arg(location(), error);
    return false;
}

QStringList UserSettings::problems()
{
    // Reads the file directly, not through readAndReport(), so every problem is returned on each
    // call and nothing is logged.
    return problemTexts(SettingsFile::read(location()));
}

#endif
