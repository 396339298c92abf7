/*
 * Maps the cabin fan modes to and from their settings-file names, and finds a row of
 * `kHeaterSettings` by write code, read code or name. Each lookup is a linear scan that returns
 * the first matching index.
 */
#include "heater_settings.h"

#include <QString>

namespace {

constexpr const char *kAbove50Name = "above50";
constexpr const char *kConstantName = "constant";

// Rows are scanned in table order and the first match wins; nothing is returned when no row
// matches.
template <typename Matches> std::optional<std::size_t> findSetting(Matches matches)
{
    for (std::size_t i = 0; i < kHeaterSettings.size(); ++i) {
        if (matches(kHeaterSettings[i])) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace

const char *cabinFanModeName(CabinFanMode mode)
{
    // Any mode other than `Above50` gets the name "constant".
    return mode == CabinFanMode::Above50 ? kAbove50Name : kConstantName;
}

std::optional<CabinFanMode> cabinFanModeFromName(QStringView name)
{
    // The comparison is exact and case-sensitive, so "Above50" gives nothing.
    if (name == QLatin1String(kAbove50Name)) {
        return CabinFanMode::Above50;
    }
    if (name == QLatin1String(kConstantName)) {
        return CabinFanMode::Constant;
    }
    return std::nullopt;
}

std::optional<std::size_t> settingIndexOfWrite(std::uint8_t code)
{
    return findSetting([code](const HeaterSetting &s) { return s.writeCode == code; });
}

std::optional<std::size_t> settingIndexOfRead(std::uint8_t code)
{
    return findSetting([code](const HeaterSetting &s) { return s.readCode == code; });
}

std::optional<std::size_t> settingIndexOfName(QStringView name)
{
    // "cabin_fan" has no row in the table and gives nothing here, so callers test for it
    // separately.
    return findSetting([name](const HeaterSetting &s) { return name == QLatin1String(s.name); });
}
