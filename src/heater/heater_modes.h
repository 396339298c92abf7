#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// The heater's modes as every front end names them: the number the heater answers, the shown
// name (readout_format's heaterModeName) and a stable English key for JSON, CSV and home
// automation, whatever language the shown name is in.

// The key of each named mode, indexed by the mode.
inline constexpr std::array<const char *, 5> kHeaterModeKeys = {
    "stopped", "igniting", "burning1", "burning2", "purging",
};

// The key of a named mode ("burning1"); nullptr for a mode without a name (5..255).
constexpr const char *heaterModeKey(std::uint8_t mode)
{
    return mode < kHeaterModeKeys.size() ? kHeaterModeKeys[mode] : nullptr;
}

// Every key a mode can have in JSON: the named modes' keys, then "other" for any further mode
// (an enum sensor of home automation needs a value for those too).
const QStringList &modeKeys();
// A mode's key in JSON: its name's key, or "other".
QString modeKey(std::uint8_t mode);

// A heater mode as a message gives it: "2 ГОРЕНЕ 1" (the name in the language of the texts),
// or the number alone when the mode has no name.
QString modeText(std::uint8_t mode);
