/*
 * Turns raw heater bytes and pump positions into display values and text. The voltage is scaled,
 * rounded to hundredths and then offset, and the pump frequency is 100 divided by the position,
 * also rounded. Numbers are printed with the locale's decimal separator, with no grouping and at
 * most 15 significant digits, so a rounded value prints without trailing binary digits. Mode names
 * and the run-time label are looked up through the "Readouts" translation context.
 */
#include "readout_format.h"

#include <QCoreApplication>
#include <cmath>

namespace {

// One step of the raw voltage reading is 43/512 V; the shown voltage adds a fixed 0.75 V to
// the rounded reading.
constexpr double kVoltsPerStep = 0.083984375;
constexpr double kVoltageOffset = 0.75;
constexpr double kPumpBase = 100.0;
constexpr int kLongestTimedRun = 90;
constexpr int kSignificantDigits = 15;

} // namespace

double roundToHundredths(double x)
{
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless
    // someone changed it; std::round would send ties away from zero.
    return std::nearbyint(x * 100.0) / 100.0;
}

QString formatGeneral(double v, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    // With 'g' and 15 significant digits, 9.15 prints as "9.15" and 8.40 as "8.4", because
    // trailing zeros are dropped.
    return plain.toString(v, 'g', kSignificantDigits);
}

double supplyVolts(std::uint8_t raw)
{
    // Rounding comes before the offset, so a raw value of 0 gives exactly 0.75.
    return roundToHundredths(raw * kVoltsPerStep) + kVoltageOffset;
}

QString supplyVoltageText(std::uint8_t raw, const QLocale &locale)
{
    // For example, a raw value of 100 gives "9.15v", or "9,15v" in a locale that uses a decimal
    // comma.
    return formatGeneral(supplyVolts(raw), locale) + QLatin1Char('v');
}

QString housingTemperatureText(std::uint8_t value)
{
    return QString::number(value) + QLatin1Char('c');
}

QString frequencyText(int position, const QLocale &locale)
{
    // For example, position 3 gives 100 / 3 = 33.333…, which rounds to 33.33 and prints as "33.33
    // Hz".
    return formatGeneral(roundToHundredths(kPumpBase / position), locale) + QStringLiteral(" Hz");
}

QString heaterModeName(std::uint8_t mode)
{
    static const char *const kNames[] = {
        QT_TRANSLATE_NOOP("Readouts", "СТОП"), QT_TRANSLATE_NOOP("Readouts", "ЗАПАЛВАНЕ"),
        QT_TRANSLATE_NOOP("Readouts", "ГОРЕНЕ 1"), QT_TRANSLATE_NOOP("Readouts", "ГОРЕНЕ 2"),
        QT_TRANSLATE_NOOP("Readouts", "ПРОДУХВАНЕ")};
    // Only modes 0 to 4 have names; any other mode gives an empty string.
    return mode < std::size(kNames) ? QCoreApplication::translate("Readouts", kNames[mode])
                                    : QString();
}

QString heaterModeText(std::uint8_t mode)
{
    QString text = QCoreApplication::translate("Readouts", "ПЕЧКА РЕЖИМ %1").arg(mode);
    const QString name = heaterModeName(mode);
    // A mode without a name shows only its number.
    if (!name.isEmpty()) {
        text += QLatin1Char(' ') + name;
    }
    return text;
}

QString runTimeText(int position)
{
    // Positions above 90 get the first label, and 90 or below get the second.
    return position > kLongestTimedRun ? QCoreApplication::translate("Readouts", "Непрекъснато")
                                       : QCoreApplication::translate("Readouts", "Минути");
}
