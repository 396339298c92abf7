#pragma once

#include "heater_modes.h"
#include "heater_service.h"
#include "heater_settings_file.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <variant>

// The JSON forms the remote speaks, over HTTP and MQTT alike, beside the status's own
// (statusJson, the form of calvento-cli's --json too). Names follow that and the settings file:
// fuel_ignition ... cabin_fan.

// Every name outcomeName gives.
QStringList outcomeNames();
// {"fuel_ignition": 70, ..., "cabin_fan": "above50"}: only what the file holds.
QJsonObject settingsJson(const HeaterSettingsFile &settings);
// {"outcome", "message", "state", "settings" when there are any}
QJsonObject resultJson(const CommandResult &result);
// {"error": message}: every refusal that is not a command's outcome.
QJsonObject errorJson(const QString &message);
// A JSON object as sent on the wire: compact, UTF-8, no line break.
QByteArray compactJson(const QJsonObject &object);
// "done", "repeated", "no_link", "not_stopped", "no_answer", "mismatch", "busy"
QString outcomeName(CommandOutcome outcome);

// Settings to write, from a JSON object: every field must be a setting's name with a whole
// number in its range, or cabin_fan with "above50" or "constant"; at least one field. The
// checks and the messages are those of a settings file (line 0).
std::variant<HeaterSettingsFile, HeaterSettingsFile::Error>
settingsFromJson(const QJsonObject &object);
