#pragma once

#include "heater_settings.h"

#include <QByteArray>
#include <QList>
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
    // The heater's answer for the cabin fan mode when it is neither mode's code (255, 0): a
    // backup writes it as it came, a number that no settings file takes.
    std::optional<int> unknownCabinFanCode;

    struct Error
    {
        int line = 0; // 1 for the first line
        QString message;
    };

    // Reads the whole text and refuses it with every line that is not right, in line order. A
    // file that gives nothing at all is refused too, on line 0.
    static std::variant<HeaterSettingsFile, QList<Error>> parseEveryLine(const QByteArray &text);
    // The same, refused with the first line that is not right.
    static std::variant<HeaterSettingsFile, Error> parse(const QByteArray &text);

    // The comment first, then every setting this holds, in table order; each line ends in LF.
    QByteArray format(const QString &comment) const;

    bool isEmpty() const;
};
