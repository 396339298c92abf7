/*
 * Simulates the heater controller over time. answer first brings the timed mode steps and the
 * drift up to the request time, then tries the status, setting and component handlers in turn, and
 * the first one that knows the code gives the reply. Ignition, burning 1 and purge each schedule
 * their next step one phase later. Drift moves voltage and temperature in a bounded random walk
 * around centres set by setState, once per drift period, using a seeded generator so that runs
 * repeat.
 */
#include "heater_model.h"

#include "heater_commands.h"
#include "heater_settings.h"

#include <algorithm>

namespace {

// This heater's own factory settings, in the order of the settings table; they differ from
// the window's start positions, so a test sees whether something was really read.
constexpr std::array<std::uint8_t, kSettingCount> kFactorySettings = {60, 55, 45, 6, 7, 8, 30};

// Links a component's on and off command codes to its index in HeaterState::components.
struct ComponentSwitch
{
    std::uint8_t on;
    std::uint8_t off;
    HeaterModel::Component component;
};

constexpr std::array<ComponentSwitch, 5> kComponentSwitches = {{
    {cmdGlowPlugOn, cmdGlowPlugOff, HeaterModel::GlowPlug},
    {cmdWaterPumpOn, cmdWaterPumpOff, HeaterModel::WaterPump},
    {cmdFuelPumpOn, cmdFuelPumpOff, HeaterModel::FuelPump},
    {cmdTurbineOn, cmdTurbineOff, HeaterModel::Turbine},
    {cmdCabinFanOn, cmdCabinFanOff, HeaterModel::CabinFan},
}};

// After a long gap a few steps of the walk are as good as all of them.
constexpr qint64 kMaxDriftSteps = 4;

std::uint8_t clampToByte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

} // namespace

HeaterModel::HeaterModel(qint64 nowUs, std::uint32_t seed)
    : m_state(factoryState()), m_nextDriftUs(nowUs + kDriftPeriodUs), m_random(seed)
{
}

HeaterState HeaterModel::factoryState()
{
    HeaterState state;
    state.settings = kFactorySettings;
    state.stored = kFactorySettings;
    return state;
}

std::optional<std::uint8_t> HeaterModel::answer(std::uint8_t command, std::uint8_t argument,
                                                qint64 nowUs)
{
    advance(nowUs);
    // advance has already run, so even an unknown code lets time pass; otherwise it changes
    // nothing.
    if (!isHeaterCommand(command)) {
        return std::nullopt;
    }
    if (auto value = answerStatus(command, argument, nowUs)) {
        return value;
    }
    if (auto value = answerSetting(command, argument)) {
        return value;
    }
    return answerComponent(command);
}

std::optional<std::uint8_t> HeaterModel::answerStatus(std::uint8_t command, std::uint8_t argument,
                                                      qint64 nowUs)
{
    switch (command) {
    case cmdStart:
        if (m_state.mode == kStopped) {
            enterMode(kIgnition, nowUs);
        }
        return m_state.mode;
    case cmdStop:
        // A stopped or purging heater keeps its mode and just reports it.
        if (m_state.mode != kStopped && m_state.mode != kPurge) {
            enterMode(kPurge, nowUs);
        }
        return m_state.mode;
    case cmdGetMode:
        return m_state.mode;
    case cmdGetVoltage:
        return m_state.voltage;
    case cmdGetHousingTemp:
        return m_state.temperature;
    case cmdSetCabinFanMode:
        // Any argument is stored as it is and echoed back.
        m_state.fanMode = argument;
        return argument;
    case cmdGetCabinFanMode:
        return m_state.fanMode;
    case cmdBeginSettingsRead:
        return 0;
    default:
        return std::nullopt;
    }
}

std::optional<std::uint8_t> HeaterModel::answerSetting(std::uint8_t command, std::uint8_t argument)
{
    // A write changes only the working settings; stored changes only with cmdStoreSettings, while
    // a factory reset sets both.
    if (const auto index = settingIndexOfWrite(command)) {
        m_state.settings[*index] = argument;
        return argument;
    }
    if (const auto index = settingIndexOfRead(command)) {
        return m_state.settings[*index];
    }
    if (command == cmdStoreSettings) {
        m_state.stored = m_state.settings;
        return 0;
    }
    if (command == cmdFactoryReset) {
        m_state.settings = kFactorySettings;
        m_state.stored = kFactorySettings;
        return 0;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> HeaterModel::answerComponent(std::uint8_t command)
{
    for (const ComponentSwitch &s : kComponentSwitches) {
        if (command == s.on || command == s.off) {
            const bool on = command == s.on;
            m_state.components[s.component] = on;
            // The reply is 1 after switching on and 0 after switching off.
            return on ? 1 : 0;
        }
    }
    return std::nullopt;
}

void HeaterModel::advance(qint64 nowUs)
{
    // A loop, because one long gap can cross several phases. Ignition entered at 0 and asked at
    // 4.5 s steps to burning 1 at 2 s, then to burning 2 at 4 s, and the timer ends.
    while (m_nextPhaseUs && nowUs >= *m_nextPhaseUs) {
        stepMode();
    }
    if (nowUs < m_nextDriftUs) {
        return;
    }
    // With the next drift due at 3 s and now at 10 s: steps = 7/3 + 1 = 3, and the next drift is
    // due at 12 s. The schedule moves on even with drift off, so switching it on does not replay
    // the gap.
    const qint64 steps = (nowUs - m_nextDriftUs) / kDriftPeriodUs + 1;
    m_nextDriftUs += steps * kDriftPeriodUs;
    if (!m_drift) {
        return;
    }
    // A gap longer than four periods still takes only four steps of the walk.
    for (qint64 i = 0; i < std::min(steps, kMaxDriftSteps); ++i) {
        driftOnce();
    }
}

void HeaterModel::setState(const HeaterState &state, qint64 nowUs)
{
    m_state = state;
    m_voltageCentre = state.voltage;
    m_temperatureCentre = state.temperature;
    m_voltageOffset = 0;
    m_temperatureOffset = 0;
    m_nextDriftUs = nowUs + kDriftPeriodUs;
    // A timed mode given here starts a fresh phase at nowUs; stopped and burning 2 get no timer.
    enterMode(state.mode, nowUs);
}

void HeaterModel::enterMode(std::uint8_t mode, qint64 nowUs)
{
    m_state.mode = mode;
    const bool timed = mode == kIgnition || mode == kBurning1 || mode == kPurge;
    m_nextPhaseUs = timed ? std::optional<qint64>(nowUs + kPhaseUs) : std::nullopt;
}

void HeaterModel::stepMode()
{
    switch (m_state.mode) {
    case kIgnition:
        m_state.mode = kBurning1;
        *m_nextPhaseUs += kPhaseUs;
        return;
    case kBurning1:
        m_state.mode = kBurning2;
        break;
    case kPurge:
        m_state.mode = kStopped;
        break;
    default:
        break;
    }
    m_nextPhaseUs.reset();
}

void HeaterModel::driftOnce()
{
    // A walk held within one step of the centre: -1, 0 or +1 each time.
    std::uniform_int_distribution<int> step(-1, 1);
    // The offset is clamped to -1..1, so a value never strays more than one from its centre.
    // clampToByte then keeps the edges: a centre of 255 with an offset of +1 gives 255.
    m_voltageOffset = std::clamp(m_voltageOffset + step(m_random), -1, 1);
    m_temperatureOffset = std::clamp(m_temperatureOffset + step(m_random), -1, 1);
    m_state.voltage = clampToByte(m_voltageCentre + m_voltageOffset);
    m_state.temperature = clampToByte(m_temperatureCentre + m_temperatureOffset);
}
