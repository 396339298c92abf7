/*
 * Maps each command code to the spelled name of its constant, for log and trace lines, with one
 * case for each of the 34 codes in kAllCommands.
 */
#include "heater_commands.h"

const char *commandName(std::uint8_t code)
{
    // The cases are the constants themselves, so two constants sharing a value would fail to
    // compile; a new command needs a case here, or it is named "unknown".
    switch (code) {
    case cmdStart:
        return "cmdStart";
    case cmdStop:
        return "cmdStop";
    case cmdGetMode:
        return "cmdGetMode";
    case cmdGlowPlugOn:
        return "cmdGlowPlugOn";
    case cmdGlowPlugOff:
        return "cmdGlowPlugOff";
    case cmdWaterPumpOn:
        return "cmdWaterPumpOn";
    case cmdWaterPumpOff:
        return "cmdWaterPumpOff";
    case cmdCabinFanOn:
        return "cmdCabinFanOn";
    case cmdCabinFanOff:
        return "cmdCabinFanOff";
    case cmdGetVoltage:
        return "cmdGetVoltage";
    case cmdGetHousingTemp:
        return "cmdGetHousingTemp";
    case cmdSetCabinFanMode:
        return "cmdSetCabinFanMode";
    case cmdFuelPumpOn:
        return "cmdFuelPumpOn";
    case cmdFuelPumpOff:
        return "cmdFuelPumpOff";
    case cmdSetFuelIgnition:
        return "cmdSetFuelIgnition";
    case cmdSetFuelBurn1:
        return "cmdSetFuelBurn1";
    case cmdSetFuelBurn2:
        return "cmdSetFuelBurn2";
    case cmdTurbineOn:
        return "cmdTurbineOn";
    case cmdTurbineOff:
        return "cmdTurbineOff";
    case cmdSetTurbineIgnition:
        return "cmdSetTurbineIgnition";
    case cmdSetTurbineBurn1:
        return "cmdSetTurbineBurn1";
    case cmdSetTurbineBurn2:
        return "cmdSetTurbineBurn2";
    case cmdSetRunTime:
        return "cmdSetRunTime";
    case cmdStoreSettings:
        return "cmdStoreSettings";
    case cmdFactoryReset:
        return "cmdFactoryReset";
    case cmdGetFuelIgnition:
        return "cmdGetFuelIgnition";
    case cmdGetFuelBurn1:
        return "cmdGetFuelBurn1";
    case cmdGetFuelBurn2:
        return "cmdGetFuelBurn2";
    case cmdGetTurbineIgnition:
        return "cmdGetTurbineIgnition";
    case cmdGetTurbineBurn1:
        return "cmdGetTurbineBurn1";
    case cmdGetTurbineBurn2:
        return "cmdGetTurbineBurn2";
    case cmdGetRunTime:
        return "cmdGetRunTime";
    case cmdGetCabinFanMode:
        return "cmdGetCabinFanMode";
    case cmdBeginSettingsRead:
        return "cmdBeginSettingsRead";
    // Every other code, for example 51, falls through to "unknown"; each name returned is a string
    // literal that stays valid for the whole program.
    default:
        break;
    }
    return "unknown";
}
