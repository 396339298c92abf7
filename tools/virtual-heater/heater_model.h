#pragma once

#include "heater_settings.h"

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <optional>
#include <random>

// What the heater's controller holds. Settings are in the order of the settings table
// (kHeaterSettings); components in the order glow plug, water pump, fuel pump, turbine,
// cabin fan.
struct HeaterState
{
    std::uint8_t mode = 0; // 0 stopped, 1 ignition, 2 burning 1, 3 burning 2, 4 purge
    std::array<std::uint8_t, kSettingCount> settings{};
    std::array<std::uint8_t, kSettingCount> stored{};
    std::uint8_t fanMode = 0;
    std::array<bool, 5> components{};
    std::uint8_t voltage = 150;
    std::uint8_t temperature = 25;

    friend bool operator==(const HeaterState &, const HeaterState &) = default;
};

// The heater's inner workings: answers one request at a given time. Time is passed in, so the
// model is pure and its timed behaviour (mode steps, drift) can be checked without waiting.
//
// Chosen behaviour beyond the command set: START acts only on a stopped heater (while it runs
// or purges it answers the mode unchanged); STOP during ignition or burning begins the purge;
// the components are switched only by their own commands and do not follow the mode.
class HeaterModel
{
public:
    static constexpr std::uint8_t kStopped = kModeStopped;
    static constexpr std::uint8_t kIgnition = kModeIgnition;
    static constexpr std::uint8_t kBurning1 = kModeBurning1;
    static constexpr std::uint8_t kBurning2 = kModeBurning2;
    static constexpr std::uint8_t kPurge = kModePurge;

    static constexpr qint64 kPhaseUs = 2'000'000; // ignition, burning 1 and purge each last this
    static constexpr qint64 kDriftPeriodUs = 3'000'000; // voltage and temperature move this often

    enum Component
    {
        GlowPlug,
        WaterPump,
        FuelPump,
        Turbine,
        CabinFan
    };

    explicit HeaterModel(qint64 nowUs = 0, std::uint32_t seed = 1);

    static HeaterState factoryState();

    // The value answered to a request, after its effect on the heater; nothing for a code
    // the heater does not know.
    std::optional<std::uint8_t> answer(std::uint8_t command, std::uint8_t argument, qint64 nowUs);

    // Brings the timed parts (mode steps, drift) up to nowUs; earlier times change nothing.
    void advance(qint64 nowUs);

    const HeaterState &state() const { return m_state; }
    // Voltage and temperature set here become the centres they drift around; a mode that
    // moves on by itself (ignition, burning 1, purge) starts its phase at nowUs.
    void setState(const HeaterState &state, qint64 nowUs);

    void setDrift(bool on) { m_drift = on; }

private:
    std::optional<std::uint8_t> answerStatus(std::uint8_t command, std::uint8_t argument,
                                             qint64 nowUs);
    std::optional<std::uint8_t> answerSetting(std::uint8_t command, std::uint8_t argument);
    std::optional<std::uint8_t> answerComponent(std::uint8_t command);
    void enterMode(std::uint8_t mode, qint64 nowUs);
    void stepMode();
    void driftOnce();

    HeaterState m_state;
    std::optional<qint64> m_nextPhaseUs;
    qint64 m_nextDriftUs = 0;
    std::uint8_t m_voltageCentre = 150;
    std::uint8_t m_temperatureCentre = 25;
    int m_voltageOffset = 0;
    int m_temperatureOffset = 0;
    bool m_drift = true;
    std::minstd_rand m_random;
};
