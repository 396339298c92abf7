/*
 * Converts between the remote's JSON and the heater's types: command outcomes and results, the
 * settings read from the heater, and settings to write. Incoming settings are not range-checked
 * here; settingsFromJson turns them into the text of a settings file and lets
 * HeaterSettingsFile::parse judge it, so JSON and file share one set of rules and messages.
 */
#include "remote_json.h"

#include "heater_settings.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

namespace {

// True for the name of each numbered setting and for the cabin fan setting, which is kept apart
// from them.
bool isKnownName(const QString &name)
{
    return settingIndexOfName(name).has_value() || name == QLatin1String(kCabinFanSetting.name);
}

// The value as it would stand after "=" in a settings file; nothing when it is of the wrong
// JSON type, which the file's own checks could not tell.
std::optional<QString> fileValue(const QString &name, const QJsonValue &value)
{
    if (name == QLatin1String(kCabinFanSetting.name)) {
        // A line break would end the line and let the rest be read as a further setting, so such a
        // string is refused.
        if (!value.isString() || value.toString().contains(u'\n')) {
            return std::nullopt;
        }
        return value.toString();
    }
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // Only whole numbers within a billion either way pass, which keeps the qint64 cast in range:
    // 70.0 becomes "70", while 70.5 or 1e12 is refused.
    if (number != std::trunc(number) || std::fabs(number) > 1e9) {
        return std::nullopt;
    }
    return QString::number(qint64(number));
}

} // namespace

QJsonObject errorJson(const QString &message)
{
    return QJsonObject{{QStringLiteral("error"), message}};
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString outcomeName(CommandOutcome outcome)
{
    switch (outcome) {
    case CommandOutcome::Done:
        return QStringLiteral("done");
    case CommandOutcome::Repeated:
        return QStringLiteral("repeated");
    case CommandOutcome::NoLink:
        return QStringLiteral("no_link");
    case CommandOutcome::NotStopped:
        return QStringLiteral("not_stopped");
    case CommandOutcome::NoAnswer:
        return QStringLiteral("no_answer");
    case CommandOutcome::Mismatch:
        return QStringLiteral("mismatch");
    case CommandOutcome::Busy:
        return QStringLiteral("busy");
    }
    // Reached only for a value outside the named enumerators, and the caller then gets an empty
    // string.
    return QString();
}

QStringList outcomeNames()
{
    QStringList names;
    // Lists the enumerators in the same order as outcomeName's switch; a new outcome appears here
    // only if it is added to this list as well.
    for (CommandOutcome outcome :
         {CommandOutcome::Done, CommandOutcome::Repeated, CommandOutcome::NoLink,
          CommandOutcome::NotStopped, CommandOutcome::NoAnswer, CommandOutcome::Mismatch,
          CommandOutcome::Busy}) {
        names.append(outcomeName(outcome));
    }
    return names;
}

QJsonObject settingsJson(const HeaterSettingsFile &settings)
{
    QJsonObject object;
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        // Settings the file does not hold are left out rather than written as null.
        if (settings.settings[i]) {
            object.insert(QLatin1String(kHeaterSettings[i].name), *settings.settings[i]);
        }
    }
    if (settings.cabinFan) {
        object.insert(QLatin1String(kCabinFanSetting.name),
                      QLatin1String(cabinFanModeName(*settings.cabinFan)));
    }
    return object;
}

QJsonObject resultJson(const CommandResult &result)
{
    QJsonObject object{{QStringLiteral("outcome"), outcomeName(result.outcome)},
                       {QStringLiteral("message"), result.message},
                       {QStringLiteral("state"), statusJson(result.state)}};
    if (result.settings) {
        object.insert(QStringLiteral("settings"), settingsJson(*result.settings));
    }
    return object;
}

std::variant<HeaterSettingsFile, HeaterSettingsFile::Error>
settingsFromJson(const QJsonObject &object)
{
    // Each field becomes a line of a settings file, so the file's own parser does every check
    // of names, numbers and ranges; only what a line could not carry is refused here.
    QByteArray text;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!isKnownName(it.key())) {
            return HeaterSettingsFile::Error{
                0, QStringLiteral("unknown setting \"%1\"").arg(it.key())};
        }
        const std::optional<QString> value = fileValue(it.key(), it.value());
        if (!value) {
            return HeaterSettingsFile::Error{
                0, it.key() == QLatin1String(kCabinFanSetting.name)
                       ? QStringLiteral("cabin_fan takes \"above50\" or \"constant\"")
                       : QStringLiteral("%1 takes a whole number").arg(it.key())};
        }
        // Each field becomes one name=value line, so {"fuel_ignition": 70} gives
        // "fuel_ignition=70\n".
        text += it.key().toUtf8() + '=' + value->toUtf8() + '\n';
    }
    auto parsed = HeaterSettingsFile::parse(text);
    if (auto *error = std::get_if<HeaterSettingsFile::Error>(&parsed)) {
        // The parser's line number counts lines of the text built above, which the sender never
        // saw, so it is set to 0 like the refusals above.
        error->line = 0;
    }
    return parsed;
}
