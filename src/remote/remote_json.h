#pragma once

#include "heater_service.h"
#include "heater_settings_file.h"

#include <QJsonObject>
#include <QString>
#include <variant>

// The JSON forms the remote speaks, over HTTP and MQTT alike. Names follow calvento-cli's
// --json output and the settings file: mode, mode_name, voltage_v, housing_c; fuel_ignition ...
// cabin_fan. A reading not known yet is null.

// {"port_open", "linked", "mode", "mode_name", "voltage_v", "housing_c", "updated"}; updated is
// local time in ISO 8601 with its offset from UTC (Z for UTC), to the millisecond, of the poll
// that left this state. The readings are null while the link is down: they are not current.
QJsonObject StateJson(const HeaterReadings &state);
// {"fuel_ignition": 70, ..., "cabin_fan": "above50"}: only what the file holds.
QJsonObject SettingsJson(const HeaterSettingsFile &settings);
// {"outcome", "message", "state", "settings" when there are any}
QJsonObject ResultJson(const CommandResult &result);
// {"error": message}: every refusal that is not a command's outcome.
QJsonObject ErrorJson(const QString &message);
// A JSON object as sent on the wire: compact, UTF-8, no line break.
QByteArray CompactJson(const QJsonObject &object);
// "done", "repeated", "no_link", "not_stopped", "no_answer", "mismatch", "busy"
QString OutcomeName(CommandOutcome outcome);

// Settings to write, from a JSON object: every field must be a setting's name with a whole
// number in its range, or cabin_fan with "above50" or "constant"; at least one field. The
// checks and the messages are those of a settings file (line 0).
std::variant<HeaterSettingsFile, HeaterSettingsFile::Error>
SettingsFromJson(const QJsonObject &object);
