/*
 * Builds `HeaterStatus` values and turns them into the single JSON form. `answered` fills a status
 * from one complete read, and `setReading` updates a single value as polls are answered.
 * `statusJson` works on a copy in which the readings are cleared while the link is down, then maps
 * each absent value to JSON null through small helpers. `timeText` keeps a time at its own offset
 * from UTC, while `localTimeText` first converts to local time.
 */
#include "heater_status.h"

#include "heater_modes.h"
#include "readout_format.h"

#include <QJsonValue>

namespace {

QJsonValue optionalNumber(const std::optional<std::uint8_t> &value)
{
    // Readings go out as plain integers, or as null when never read.
    return value ? QJsonValue(int(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonValue timeText(const QDateTime &time)
{
    // The time is re-expressed at its own offset from UTC, so its clock time stays the same and
    // the offset goes into the text; an invalid time becomes null.
    return time.isValid()
               ? QJsonValue(time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs))
               : QJsonValue(QJsonValue::Null);
}

QJsonValue servedJson(const std::shared_ptr<const ServedHeater> &heater)
{
    if (!heater) {
        return QJsonValue::Null;
    }
    // An empty port, meaning the device was named directly, becomes null, while node and device go
    // out as they are.
    return QJsonObject{{QStringLiteral("node"), heater->node},
                       {QStringLiteral("port"), heater->port.isEmpty()
                                                    ? QJsonValue(QJsonValue::Null)
                                                    : QJsonValue(heater->port)},
                       {QStringLiteral("device"), heater->device}};
}

} // namespace

HeaterStatus HeaterStatus::answered(const HeaterReadings &readings, const QDateTime &time)
{
    HeaterStatus status;
    // `portProblem` stays empty and `heater` stays null, so a caller that names a heater sets it
    // afterwards.
    status.portOpen = true;
    status.linked = true;
    status.mode = readings.mode;
    status.rawVoltage = readings.rawVoltage;
    status.housingTemperature = readings.housingTemperature;
    // Both times are set, because every reading was answered at `time`.
    status.updated = time;
    status.lastReading = time;
    return status;
}

void HeaterStatus::setReading(Reading which, std::uint8_t value)
{
    // Only the named field changes, and the caller keeps `updated` and `lastReading`.
    switch (which) {
    case Reading::Mode:
        mode = value;
        break;
    case Reading::Voltage:
        rawVoltage = value;
        break;
    case Reading::HousingTemperature:
        housingTemperature = value;
        break;
    }
}

QJsonObject statusJson(const HeaterStatus &status)
{
    // Without the link the last readings are history, not the heater's state: they are left
    // out (null) rather than shown as current.
    HeaterStatus state = status;
    if (!state.linked) {
        state.mode.reset();
        state.rawVoltage.reset();
        state.housingTemperature.reset();
    }
    const QJsonValue modeName =
        state.mode ? QJsonValue(heaterModeName(*state.mode)) : QJsonValue(QJsonValue::Null);
    // For example, a raw value of 100 gives 100 × 0.083984375 = 8.3984375, which rounds to 8.40;
    // adding 0.75 gives 9.15 V.
    const QJsonValue volts = state.rawVoltage ? QJsonValue(supplyVolts(*state.rawVoltage))
                                              : QJsonValue(QJsonValue::Null);
    const QJsonValue keyOfMode =
        state.mode ? QJsonValue(modeKey(*state.mode)) : QJsonValue(QJsonValue::Null);
    const QJsonValue problem =
        state.portProblem.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(state.portProblem);
    return QJsonObject{{QStringLiteral("port_open"), state.portOpen},
                       {QStringLiteral("linked"), state.linked},
                       {QStringLiteral("mode"), optionalNumber(state.mode)},
                       {QStringLiteral("mode_name"), modeName},
                       {QStringLiteral("mode_key"), keyOfMode},
                       {QStringLiteral("voltage_v"), volts},
                       {QStringLiteral("housing_c"), optionalNumber(state.housingTemperature)},
                       {QStringLiteral("updated"), timeText(state.updated)},
                       {QStringLiteral("last_reading"), timeText(state.lastReading)},
                       {QStringLiteral("port_problem"), problem},
                       {QStringLiteral("heater"), servedJson(state.heater)}};
}

QString localTimeText(const QDateTime &time)
{
    // The time is converted to local time first, and `Qt::ISODate` gives no milliseconds, unlike
    // `timeText`.
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}
