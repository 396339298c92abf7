#pragma once

#include "heater_service.h"
#include "heater_settings_file.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <variant>

// The JSON forms the remote speaks, over HTTP and MQTT alike. Names follow calvento-cli's
// --json output and the settings file: mode, mode_name, voltage_v, housing_c; fuel_ignition ...
// cabin_fan. A reading not known yet is null.

// {"port_open", "linked", "mode", "mode_name", "mode_key", "voltage_v", "housing_c", "updated",
// "last_reading", "port_problem", "heater": {"node", "port", "device"}}; times are local time
// in ISO 8601 with their offset from UTC (Z for UTC), to the millisecond. mode_name is the
// window's Bulgarian name; mode_key a stable English key of ModeKeys(). port_problem says why
// the port is not open, null while it is.
// The readings are null while the link is down: they are not current.
QJsonObject StateJson(const HeaterReadings &state);
// The heater's mode keys ("stopped", "igniting", "burning1", "burning2", "purging"), and
// "other" for any further mode.
const QStringList &ModeKeys();
QString ModeKey(std::uint8_t mode);
// Every name OutcomeName gives.
QStringList OutcomeNames();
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
