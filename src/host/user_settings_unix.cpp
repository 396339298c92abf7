// Per-user settings on Unix systems: the user's own file, of which the tool rewrites only its
// Port line.
#include "link_logging.h"
#include "port_names.h"
#include "settings_file.h"
#include "user_settings.h"

#include <QSet>
#include <QStandardPaths>

namespace {

const QString kPortKey = QStringLiteral("Port");
const QString kLanguageKey = QStringLiteral("Language");
const QString kGeneralGroup = QStringLiteral("General");
const QString kDevicesGroup = QStringLiteral("Devices");

// A Devices entry counts only when its key yields a nonzero port number and its value is not
// empty; devices() keeps exactly these entries and problemTexts reports the rest.
bool isPortEntry(const SettingsFile::Entry &entry)
{
    return portNumberOf(entry.key) != 0 && !entry.value.isEmpty();
}

// Collects the file's own read problems first, then adds one text for each Devices entry that
// isPortEntry rejects, placed at that entry's line in the settings file.
QStringList problemTexts(const SettingsFile &file)
{
    QStringList texts;
    for (const SettingsFile::Problem &problem : file.problems()) {
        texts.append(problem.text());
    }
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
    // Static, so the texts already warned about are remembered for the whole run, across every
    // read of the file.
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

namespace {

// A value of the General section; nothing when it is missing or empty.
std::optional<QString> textValue(const QString &key)
{
    // Missing and blank are treated alike here, so port() and language() never hand back an empty
    // text.
    std::optional<QString> value = readAndReport().value(kGeneralGroup, key);
    if (!value || value->isEmpty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<QString> UserSettings::port()
{
    return textValue(kPortKey);
}

std::optional<QString> UserSettings::language()
{
    return textValue(kLanguageKey);
}

bool UserSettings::savePort(const QString &entry)
{
    QString error;
    // On failure setValue fills error, and that reason goes into the warning along with the file's
    // location and the port.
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
    // Each call reads the file again and warns about any problem not yet reported; a later entry
    // for the same port number replaces an earlier one, because QMap::insert overwrites.
    for (const SettingsFile::Entry &entry : readAndReport().entries(kDevicesGroup)) {
        if (isPortEntry(entry)) {
            table.insert(portNumberOf(entry.key), entry.value);
        }
    }
    return table;
}

bool UserSettings::saveDevice(int number, const QString &devicePath)
{
    QString error;
    // On failure the warning carries the file's location and the reason setValue gave.
    if (SettingsFile::setValue(location(), kDevicesGroup, portEntryName(number), devicePath,
                               &error)) {
        return true;
    }
    qCWarning(lcSettings).noquote() << QStringLiteral("%1: %2").arg(location(), error);
    return false;
}

QStringList UserSettings::problems()
{
    // Reads the file directly rather than through readAndReport, so it returns every current
    // problem, including those already warned about, and logs nothing.
    return problemTexts(SettingsFile::read(location()));
}
