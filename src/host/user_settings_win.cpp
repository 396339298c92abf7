// Per-user settings on Windows: the registry key HKEY_CURRENT_USER\Software\Calvento, its
// string value Port, read and written through QSettings in the native format.
#include "link_logging.h"
#include "user_settings.h"

#include <QSettings>

namespace {

const QString kKeyPath = QStringLiteral("HKEY_CURRENT_USER\\Software\\Calvento");
const QString kParentPath = QStringLiteral("HKEY_CURRENT_USER\\Software");
const QString kKeyName = QStringLiteral("Calvento");
const QString kPortKey = QStringLiteral("Port");
const QString kLanguageKey = QStringLiteral("Language");

// A native QSettings object opens its key for writing as soon as it is read, which creates the
// key. Reading must leave the registry as it was, so the key is first looked for among its
// parent's subkeys (registry names ignore case).
bool keyExists()
{
    const QSettings software(kParentPath, QSettings::NativeFormat);
    return software.childGroups().contains(kKeyName, Qt::CaseInsensitive);
}

// A text value of the key (REG_SZ, or REG_EXPAND_SZ taken unexpanded); nothing when the key or
// the value is missing, empty or not a text.
std::optional<QString> textValue(const QString &name)
{
    if (!keyExists()) {
        return std::nullopt;
    }
    const QSettings settings(kKeyPath, QSettings::NativeFormat);
    const QVariant value = settings.value(name);
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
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
    if (textValue(kPortKey) == entry) {
        return true;
    }
    // Creates the key when it is missing; the value is written as REG_SZ.
    QSettings settings(kKeyPath, QSettings::NativeFormat);
    settings.setValue(kPortKey, entry);
    settings.sync();
    if (settings.status() == QSettings::NoError) {
        return true;
    }
    qCWarning(lcSettings).noquote()
        << QStringLiteral("%1: the port %2 was not stored").arg(location(), entry);
    return false;
}

// The port table on Windows needs no devices: COMn is always \\.\COMn.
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
    return kKeyPath;
}

QStringList UserSettings::problems()
{
    return {};
}
