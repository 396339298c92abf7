#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

// The three values the heater reports when polled.
enum class Reading
{
    Mode,
    Voltage,
    HousingTemperature,
};

// One answered set of the readings: the mode, the raw byte of the supply voltage and the
// housing temperature in °C.
struct HeaterReadings
{
    std::uint8_t mode = 0;
    std::uint8_t rawVoltage = 0;
    std::uint8_t housingTemperature = 0;
};

// Which heater a server serves, named in its status, its topics and its ids, so that two
// heaters on one computer are never taken for one.
struct ServedHeater
{
    QString node;   // the node name: "vm-com1", or as chosen with --mqtt-node
    QString port;   // the port-list entry, "COM1"; empty when the device was named directly
    QString device; // the device opened: "/dev/ttyUSB0"
};

// What a front end knows of the heater: the port, the link, and the last value of each reading.
struct HeaterStatus
{
    bool portOpen = false;
    bool linked = false;
    std::optional<std::uint8_t> mode;
    std::optional<std::uint8_t> rawVoltage;
    std::optional<std::uint8_t> housingTemperature;
    QDateTime updated;                          // when the last poll ended, answered or not
    QDateTime lastReading;                      // when the heater last answered a reading
    QString portProblem;                        // while the port is not open: why, in English
    std::shared_ptr<const ServedHeater> heater; // shared by every sample; null when not named

    // The status of an open, linked port whose readings were all answered at `time`.
    static HeaterStatus answered(const HeaterReadings &readings, const QDateTime &time);
    void setReading(Reading which, std::uint8_t value);
};

// The one JSON form of the status, for calvento-cli's --json and the server alike:
// {"port_open", "linked", "mode", "mode_name", "mode_key", "voltage_v", "housing_c", "updated",
// "last_reading", "port_problem", "heater": {"node", "port", "device"}}; times are local time
// in ISO 8601 with their offset from UTC (Z for UTC), to the millisecond. mode_name is the
// shown name of heaterModeName; mode_key one of modeKeys(). port_problem says why the port is
// not open, null while it is; heater is null when no heater is named. A reading not known is
// null, and so is every reading while the link is down: they are not current then.
QJsonObject statusJson(const HeaterStatus &status);

// Local time in ISO 8601 with its offset from UTC, to the second: 2026-12-18T06:00:00+02:00.
QString localTimeText(const QDateTime &time);
