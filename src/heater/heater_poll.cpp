/*
 * Each tick checks `ready`, runs a link attempt while `linked()` is false, and then, if the link
 * is up, asks the one reading chosen by `m_phase` before advancing it cyclically over `kPolled`.
 * Every outcome leaves through the `Hooks`, and `report` turns an answered command into a
 * `Reading`. Because `attemptLink` resets `m_phase` to 0 when the mode answers, a tick that brings
 * the link up also polls the mode again and leaves the phase at 1.
 */
#include "heater_poll.h"

#include "heater_commands.h"

namespace {

// The components a link attempt switches off, in this order.
constexpr std::uint8_t kSwitchOffOnLink[] = {cmdGlowPlugOff, cmdWaterPumpOff, cmdFuelPumpOff,
                                             cmdTurbineOff, cmdCabinFanOff};
constexpr std::uint8_t kPolled[] = {cmdGetMode, cmdGetVoltage, cmdGetHousingTemp};
// Three phases, numbered by their position in `kPolled`.
constexpr int kPhases = int(std::size(kPolled));

// Only optional hooks go through here, so an empty one is skipped; `ask` and `linked` are required
// and called directly.
template <typename Hook, typename... Args> void call(const Hook &hook, Args... args)
{
    if (hook) {
        hook(args...);
    }
}

} // namespace

HeaterPoll::HeaterPoll(Hooks hooks) : m_hooks(std::move(hooks)) {}

std::uint8_t HeaterPoll::commandOfPhase(int phase)
{
    // A phase set out of range through `setPhase`, such as -1 or 5, falls back to the last entry,
    // the housing temperature.
    return kPolled[phase < 0 || phase >= kPhases ? kPhases - 1 : phase];
}

bool HeaterPoll::tick()
{
    if (m_hooks.ready && !m_hooks.ready()) {
        return false;
    }
    if (!m_hooks.linked()) {
        attemptLink();
    }
    // `linked()` is asked again because the attempt just made may have brought the link up, and
    // then the same tick polls too.
    if (m_hooks.linked()) {
        pollOne();
    }
    // The phase wraps from 2 back to 0, and it advances whether or not the poll was answered.
    if (++m_phase >= kPhases) {
        m_phase = 0;
    }
    return true;
}

bool HeaterPoll::lineGone() const
{
    // An empty `lineUp` counts as a line that never goes, so the attempt runs every step.
    return m_hooks.lineUp && !m_hooks.lineUp();
}

void HeaterPoll::report(std::uint8_t command, std::uint8_t value)
{
    // Only the three commands in `kPolled` reach here, so any command other than mode or voltage
    // is the housing temperature.
    const Reading which = command == cmdGetMode      ? Reading::Mode
                          : command == cmdGetVoltage ? Reading::Voltage
                                                     : Reading::HousingTemperature;
    call(m_hooks.reading, which, value);
}

void HeaterPoll::attemptLink()
{
    if (const std::optional<std::uint8_t> mode = m_hooks.ask(cmdGetMode)) {
        call(m_hooks.linkUp, *mode);
        m_phase = 0;
    }
    call(m_hooks.modeAsked);
    // The answers to the switch-off commands are not looked at.
    for (std::uint8_t off : kSwitchOffOnLink) {
        if (lineGone()) {
            return;
        }
        m_hooks.ask(off);
    }
    // Results are not looked at beyond showing them.
    for (std::uint8_t reading : {cmdGetVoltage, cmdGetHousingTemp}) {
        if (lineGone()) {
            return;
        }
        if (const std::optional<std::uint8_t> value = m_hooks.ask(reading)) {
            report(reading, *value);
        }
    }
    // An early return skips both `readSettings` and `attemptEnded`, so `attemptEnded` fires only
    // for an attempt that got this far.
    if (lineGone()) {
        return;
    }
    call(m_hooks.readSettings);
    call(m_hooks.attemptEnded);
}

void HeaterPoll::pollOne()
{
    const std::uint8_t command = commandOfPhase(m_phase);
    if (const std::optional<std::uint8_t> value = m_hooks.ask(command)) {
        report(command, *value);
    }
}
