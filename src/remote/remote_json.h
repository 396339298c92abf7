#pragma once

#include "heater_modes.h"
#include "heater_service.h"
#include "heater_settings_file.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <variant>

// The JSON forms the remote speaks, over HTTP and MQTT alike, beside the status's own
// (StatusJson, the form of calvento-cli's --json too). Names follow that and the settings file:
// fuel_ignition ... cabin_fan.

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
