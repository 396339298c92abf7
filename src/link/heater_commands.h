/*
 * Defines each command code as a byte constant, the mode values answered to cmdGetMode, and
 * kAllCommands, which lists every code once in ascending order. isHeaterCommand checks membership
 * against that list and can be evaluated at compile time. The switch in commandName has to cover
 * the same set of codes.
 */
#pragma once

#include <array>
#include <cstdint>

// Every command code the tool sends to the heater, and nothing else. Codes between these
// (51, 52, 72, 74, 77..79, 86, 89..95) are never sent.

inline constexpr std::uint8_t cmdStart = 48;
inline constexpr std::uint8_t cmdStop = 49;
inline constexpr std::uint8_t cmdGetMode = 50;
inline constexpr std::uint8_t cmdGlowPlugOn = 53;
inline constexpr std::uint8_t cmdGlowPlugOff = 54;
inline constexpr std::uint8_t cmdWaterPumpOn = 55;
inline constexpr std::uint8_t cmdWaterPumpOff = 56;
inline constexpr std::uint8_t cmdCabinFanOn = 57;
inline constexpr std::uint8_t cmdCabinFanOff = 58;
inline constexpr std::uint8_t cmdGetVoltage = 59;
inline constexpr std::uint8_t cmdGetHousingTemp = 60;
inline constexpr std::uint8_t cmdSetCabinFanMode = 61;
inline constexpr std::uint8_t cmdFuelPumpOn = 62;
inline constexpr std::uint8_t cmdFuelPumpOff = 63;
inline constexpr std::uint8_t cmdSetFuelIgnition = 64;
inline constexpr std::uint8_t cmdSetFuelBurn1 = 65;
inline constexpr std::uint8_t cmdSetFuelBurn2 = 66;
inline constexpr std::uint8_t cmdTurbineOn = 67;
inline constexpr std::uint8_t cmdTurbineOff = 68;
inline constexpr std::uint8_t cmdSetTurbineIgnition = 69;
inline constexpr std::uint8_t cmdSetTurbineBurn1 = 70;
inline constexpr std::uint8_t cmdSetTurbineBurn2 = 71;
inline constexpr std::uint8_t cmdSetRunTime = 73;
inline constexpr std::uint8_t cmdStoreSettings = 75;
inline constexpr std::uint8_t cmdFactoryReset = 76;
inline constexpr std::uint8_t cmdGetFuelIgnition = 80;
inline constexpr std::uint8_t cmdGetFuelBurn1 = 81;
inline constexpr std::uint8_t cmdGetFuelBurn2 = 82;
inline constexpr std::uint8_t cmdGetTurbineIgnition = 83;
inline constexpr std::uint8_t cmdGetTurbineBurn1 = 84;
inline constexpr std::uint8_t cmdGetTurbineBurn2 = 85;
inline constexpr std::uint8_t cmdGetRunTime = 87;
inline constexpr std::uint8_t cmdGetCabinFanMode = 88;
inline constexpr std::uint8_t cmdBeginSettingsRead = 96;

// The heater's operating modes, the values answered to cmdGetMode; other values have no name.
enum HeaterMode : std::uint8_t
{
    // A HeaterMode can hold any byte, because its underlying type is uint8_t; only the values 0 to
    // 4 have names.
    kModeStopped = 0,
    kModeIgnition = 1,
    kModeBurning1 = 2,
    kModeBurning2 = 3,
    kModePurge = 4,
};

// The 34 in the type must equal the number of codes listed: one code too many fails to compile,
// while a count larger than the list pads the rest with 0, which isHeaterCommand would then accept
// as a command.
inline constexpr std::array<std::uint8_t, 34> kAllCommands = {
    cmdStart,
    cmdStop,
    cmdGetMode,
    cmdGlowPlugOn,
    cmdGlowPlugOff,
    cmdWaterPumpOn,
    cmdWaterPumpOff,
    cmdCabinFanOn,
    cmdCabinFanOff,
    cmdGetVoltage,
    cmdGetHousingTemp,
    cmdSetCabinFanMode,
    cmdFuelPumpOn,
    cmdFuelPumpOff,
    cmdSetFuelIgnition,
    cmdSetFuelBurn1,
    cmdSetFuelBurn2,
    cmdTurbineOn,
    cmdTurbineOff,
    cmdSetTurbineIgnition,
    cmdSetTurbineBurn1,
    cmdSetTurbineBurn2,
    cmdSetRunTime,
    cmdStoreSettings,
    cmdFactoryReset,
    cmdGetFuelIgnition,
    cmdGetFuelBurn1,
    cmdGetFuelBurn2,
    cmdGetTurbineIgnition,
    cmdGetTurbineBurn1,
    cmdGetTurbineBurn2,
    cmdGetRunTime,
    cmdGetCabinFanMode,
    cmdBeginSettingsRead,
};

// A linear scan over the list; because it is constexpr it also works in static_assert. For
// example, 50 gives true and 51 gives false.
constexpr bool isHeaterCommand(std::uint8_t code)
{
    for (auto c : kAllCommands) {
        if (c == code) {
            return true;
        }
    }
    return false;
}

// The constant's name of a command code ("cmdGetMode"); "unknown" for a code outside the set.
const char *commandName(std::uint8_t code);
