#pragma once

#include "heater_settings.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <variant>

// A settings file: plain text, one name=value a line, "#" starting a comment line, blank lines
// ignored. It gives any subset of the heater's settings by their names in the settings table,
// and cabin_fan as above50 or constant.
struct HeaterSettingsFile
{
    std::array<std::optional<int>, kSettingCount> settings;
    std::optional<CabinFanMode> cabinFan;

    struct Error
    {
        int line = 0; // 1 for the first line
        QString message;
    };

    // Reads the whole text; the first line that is not right stops it. A file that gives
    // nothing at all is refused too, on line 0.
    static std::variant<HeaterSettingsFile, Error> parse(const QByteArray &text);

    // The comment first, then every setting this holds, in table order; each line ends in LF.
    QByteArray format(const QString &comment) const;

    bool isEmpty() const;
};
