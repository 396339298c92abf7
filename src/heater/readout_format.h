#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>

// The readouts of the values the heater reports, as pure functions: the window's texts and the
// numbers behind them, which the command-line program prints in its own form.

// x rounded to hundredths, a tie going to the even hundredth, in double precision.
double roundToHundredths(double x);

// The shortest general form of v: at most 15 significant digits, no trailing zeros, the
// locale's decimal separator and no group separators.
QString formatGeneral(double v, const QLocale &locale);

// The supply voltage in volts from the raw byte of the voltage reading, for example 13.35.
double supplyVolts(std::uint8_t raw);

// The supply voltage label, for example "13.35v", from the raw byte of the voltage reading.
QString supplyVoltageText(std::uint8_t raw, const QLocale &locale);

// The housing temperature label, for example "25c".
QString housingTemperatureText(std::uint8_t value);

// The unit label of a fuel pump setting: the pump frequency 100 / position, for example
// "1.43 Hz". The up-downs keep the position at 10 or above.
QString frequencyText(int position, const QLocale &locale);

// The name of a heater mode, for example "ГОРЕНЕ 1"; empty for a mode without a name (5..255).
QString heaterModeName(std::uint8_t mode);

// The status line for a heater mode, for example "ПЕЧКА РЕЖИМ 2 ГОРЕНЕ 1".
QString heaterModeText(std::uint8_t mode);

// The unit label of the run time: positions above 90 mean the heater runs until stopped.
QString runTimeText(int position);
