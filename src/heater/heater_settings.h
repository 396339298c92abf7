#pragma once

#include "heater_commands.h"

#include <QStringView>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The heater's tuning settings and its cabin fan mode: what the window, the command-line
// program and the virtual heater all know about them. Every transfer of all settings treats
// them in the order of this table. A write code and its read code follow no arithmetic rule
// (64 is read back by 80, 69 by 83, 73 by 87): each row names both.
struct HeaterSetting
{
    const char *name; // its name in a settings file
    std::uint8_t writeCode;
    std::uint8_t readCode;
    int minimum;
    int maximum;
    int startValue; // what the window shows before anything was read from the heater
};

enum SettingIndex : std::size_t
{
    kFuelIgnition,
    kFuelBurn1,
    kFuelBurn2,
    kTurbineIgnition,
    kTurbineBurn1,
    kTurbineBurn2,
    kRunTime,
    kSettingCount
};

inline constexpr std::array<HeaterSetting, kSettingCount> kHeaterSettings = {{
    {"fuel_ignition", cmdSetFuelIgnition, cmdGetFuelIgnition, 10, 100, 70},
    {"fuel_burn1", cmdSetFuelBurn1, cmdGetFuelBurn1, 10, 100, 70},
    {"fuel_burn2", cmdSetFuelBurn2, cmdGetFuelBurn2, 10, 100, 70},
    {"turbine_ignition", cmdSetTurbineIgnition, cmdGetTurbineIgnition, 0, 10, 5},
    {"turbine_burn1", cmdSetTurbineBurn1, cmdGetTurbineBurn1, 0, 10, 5},
    {"turbine_burn2", cmdSetTurbineBurn2, cmdGetTurbineBurn2, 0, 10, 5},
    {"run_time", cmdSetRunTime, cmdGetRunTime, 0, 99, 60},
}};

// The cabin fan mode: the fan runs only above 50 degrees, or all the time. It is written as
// 255 or 0 and read back as any nonzero value or zero.
enum class CabinFanMode
{
    Constant,
    Above50,
};

struct CabinFanSetting
{
    const char *name;
    std::uint8_t writeCode;
    std::uint8_t readCode;
    CabinFanMode startMode;
};

inline constexpr CabinFanSetting kCabinFanSetting = {"cabin_fan", cmdSetCabinFanMode,
                                                     cmdGetCabinFanMode, CabinFanMode::Constant};

constexpr std::uint8_t cabinFanArgument(CabinFanMode mode)
{
    return mode == CabinFanMode::Above50 ? 255 : 0;
}

constexpr CabinFanMode cabinFanModeOf(std::uint8_t readValue)
{
    return readValue != 0 ? CabinFanMode::Above50 : CabinFanMode::Constant;
}

// The mode's name in a settings file: "above50" or "constant".
const char *cabinFanModeName(CabinFanMode mode);
std::optional<CabinFanMode> cabinFanModeFromName(QStringView name);

// The row of a write code, a read code or a settings-file name; nothing when none has it.
std::optional<std::size_t> settingIndexOfWrite(std::uint8_t code);
std::optional<std::size_t> settingIndexOfRead(std::uint8_t code);
std::optional<std::size_t> settingIndexOfName(QStringView name);
