#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// Every per-user setting of the tool: the remembered port ("Port") and, on Unix systems,
// the port table entries of the group "Devices" (key "COM7", value a device path).
// Windows: the registry key Software\Calvento of the current user, through QSettings.
// Elsewhere: the user's file $XDG_CONFIG_HOME/Calvento.conf (see SettingsFile), of which
// the tool rewrites only its own Port line, and only when the port changed.
// Reading never creates the key or the file.
class UserSettings
{
public:
    // The remembered port as stored; nothing when the value is missing, empty, not a text,
    // or the settings cannot be read at all.
    static std::optional<QString> port();
    // Stores the port when it differs from the one remembered. False when it could not be
    // stored; the reason has then been reported.
    static bool savePort(const QString &entry);

    // The language the user chose for the window and calvento-cli ("Language", for example
    // en); nothing when it is missing or empty. The tool never writes it.
    static std::optional<QString> language();

    // COM number to device path, as the user wrote them; malformed entries are skipped.
    static QMap<int, QString> devices();

    // Writes one Devices entry; used by the virtual heater to make itself known.
    static bool saveDevice(int number, const QString &devicePath);

    // Where the settings live: the file's path, or the registry key's name on Windows.
    static QString location();

    // What could not be read in the settings file, one text per skipped line or unread file,
    // for the error dialogs. Each is also reported once on standard error.
    static QStringList problems();
};
