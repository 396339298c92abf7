#pragma once

#include <QMap>
#include <QString>
#include <optional>

// Every per-user setting of the tool: the remembered port ("Port") and, on Unix systems,
// the port table entries of the group "Devices" (key "COM7", value a device path).
// Stored through QSettings(UserScope, "Calvento"): the registry key Software\Calvento of
// the current user on Windows, $XDG_CONFIG_HOME/Calvento.conf elsewhere.
// Reading never creates the key or the file.
class UserSettings
{
public:
    // The remembered port as stored; nothing when the value is missing, empty, not a text,
    // or the settings cannot be read at all.
    static std::optional<QString> port();
    static void savePort(const QString &entry);

    // COM number to device path, as the user wrote them; malformed entries are skipped.
    static QMap<int, QString> devices();

    // Writes one Devices entry; used by the virtual heater to make itself known.
    static void saveDevice(int number, const QString &devicePath);
};
