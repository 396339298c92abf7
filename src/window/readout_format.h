#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>

// The texts of the window's readouts, as pure functions of the values the heater reports and
// of the up-down positions.

// x rounded to hundredths, a tie going to the even hundredth, in double precision.
double RoundToHundredths(double x);

// The shortest general form of v: at most 15 significant digits, no trailing zeros, the
// locale's decimal separator and no group separators.
QString FormatGeneral(double v, const QLocale &locale);

// The supply voltage label, for example "13.35v", from the raw byte of the voltage reading.
QString SupplyVoltageText(std::uint8_t raw, const QLocale &locale);

// The housing temperature label, for example "25c".
QString HousingTemperatureText(std::uint8_t value);

// The unit label of a fuel pump setting: the pump frequency 100 / position, for example
// "1.43 Hz". The up-downs keep the position at 10 or above.
QString FrequencyText(int position, const QLocale &locale);

// The status line for a heater mode, for example "ПЕЧКА РЕЖИМ 2 ГОРЕНЕ 1".
QString HeaterModeText(std::uint8_t mode);

// The unit label of the run time: positions above 90 mean the heater runs until stopped.
QString RunTimeText(int position);
