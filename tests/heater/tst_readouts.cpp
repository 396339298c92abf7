/*
 * Checks the readout texts. These cover rounding to hundredths with ties going to the even digit,
 * short general formatting in a point locale and a comma locale, and the heater's supply voltage,
 * frequency, run time, mode and housing temperature texts built from raw values. Each formatted
 * value is checked in both locales, so the decimal sign must come from the locale passed in.
 */
#include "readout_format.h"

#include <QTest>

namespace {

// The C locale writes a point; the Bulgarian locale is expected to write a comma, which
// initTestCase checks.
const QLocale kPoint(QLocale::C);
const QLocale kComma(QLocale::Bulgarian, QLocale::Bulgaria);

} // namespace

class TestReadouts : public QObject
{
    Q_OBJECT

private slots:
    // A failure here stops the run before any test function, instead of letting every comma row
    // fail one by one.
    void initTestCase()
    {
        // The comma rows are only meaningful if the locale really uses a comma.
        QCOMPARE(kComma.decimalPoint(), QStringLiteral(","));
    }

    // Ties go to the even hundredth; every other value to the nearest one.
    void roundToHundredths_data()
    {
        // 3.125, 5.375 and 16.125 are exact in binary, so they are true ties: 3.125 goes down to
        // 3.12 and 5.375 goes up to 5.38, each to an even last digit. 0.005 is stored slightly
        // above itself, yet it must round to 0, so the function has to treat it as a decimal tie.
        // The two long values equal 100/70 and 100/33, the same ones the frequency rows produce.
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::newRow("tie down to even") << 3.125 << 3.12;
        QTest::newRow("tie up to even") << 5.375 << 5.38;
        QTest::newRow("tie 1612.5") << 16.125 << 16.12;
        QTest::newRow("tie 0.5 hundredth") << 0.005 << 0.0;
        QTest::newRow("below half") << 1.4285714285714286 << 1.43;
        QTest::newRow("above half") << 3.0303030303030303 << 3.03;
        QTest::newRow("whole") << 10.0 << 10.0;
    }

    void roundToHundredths()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        // The :: prefix reaches the free function that shares its name with this slot.
        QCOMPARE(::roundToHundredths(value), rounded);
    }

    void formatGeneral_data()
    {
        // Values come out as short as they can: 1.0 gives "1" with no trailing zeros. 0.1 + 0.2 is
        // stored as 0.30000000000000004 and still shows as 0.3 once cut to 15 significant digits.
        // 1234.5 checks that no thousands separator appears in either locale.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("comma");
        QTest::newRow("3.12") << 3.12 << "3.12"
                              << "3,12";
        QTest::newRow("whole number") << 1.0 << "1"
                                      << "1";
        QTest::newRow("13.35") << 13.35 << "13.35"
                               << "13,35";
        // 16.12 + 0.75 is not exactly 16.87 in binary, yet it must still print as 16.87.
        QTest::newRow("16.87 from a sum") << 16.12 + 0.75 << "16.87"
                                          << "16,87";
        QTest::newRow("22.17") << 22.17 << "22.17"
                               << "22,17";
        QTest::newRow("0.75") << 0.75 << "0.75"
                              << "0,75";
        QTest::newRow("15 digits hide binary noise") << 0.1 + 0.2 << "0.3"
                                                     << "0,3";
        QTest::newRow("no group separator") << 1234.5 << "1234.5"
                                            << "1234,5";
    }

    void formatGeneral()
    {
        QFETCH(double, value);
        QFETCH(QString, point);
        QFETCH(QString, comma);
        QCOMPARE(::formatGeneral(value, kPoint), point);
        QCOMPARE(::formatGeneral(value, kComma), comma);
    }

    void supplyVoltage_data()
    {
        // Raw bytes from 0 to 255 with the unit "v" right after the number. The 192 row ends at
        // 16.87, the same value as 16.12 + 0.75 above, and its name matches the 16.125 tie that
        // rounds down to 16.12.
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("comma");
        QTest::newRow("0") << 0 << "0.75v"
                           << "0,75v";
        QTest::newRow("3 has no trailing zeros") << 3 << "1v"
                                                 << "1v";
        QTest::newRow("22") << 22 << "2.6v"
                            << "2,6v";
        QTest::newRow("64 rounds the tie up to even") << 64 << "6.13v"
                                                      << "6,13v";
        QTest::newRow("150") << 150 << "13.35v"
                             << "13,35v";
        QTest::newRow("192 rounds the tie down to even") << 192 << "16.87v"
                                                         << "16,87v";
        QTest::newRow("255") << 255 << "22.17v"
                             << "22,17v";
    }

    void supplyVoltage()
    {
        QFETCH(int, raw);
        QFETCH(QString, point);
        QFETCH(QString, comma);
        // The int from the table is narrowed to a byte, the type the function takes.
        QCOMPARE(supplyVoltageText(std::uint8_t(raw), kPoint), point);
        QCOMPARE(supplyVoltageText(std::uint8_t(raw), kComma), comma);
    }

    void frequency_data()
    {
        // Every expected value is 100 divided by the position, rounded to hundredths. For example,
        // 100/32 = 3.125 is a tie and goes down to 3.12, 100/80 = 1.25 stays as it is, and 100/100
        // prints as "1". The unit follows after a space.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("comma");
        QTest::newRow("10") << 10 << "10 Hz"
                            << "10 Hz";
        QTest::newRow("32 rounds the tie down to even") << 32 << "3.12 Hz"
                                                        << "3,12 Hz";
        QTest::newRow("33") << 33 << "3.03 Hz"
                            << "3,03 Hz";
        QTest::newRow("70") << 70 << "1.43 Hz"
                            << "1,43 Hz";
        QTest::newRow("80") << 80 << "1.25 Hz"
                            << "1,25 Hz";
        QTest::newRow("100") << 100 << "1 Hz"
                             << "1 Hz";
    }

    void frequency()
    {
        QFETCH(int, position);
        QFETCH(QString, point);
        QFETCH(QString, comma);
        QCOMPARE(frequencyText(position, kPoint), point);
        QCOMPARE(frequencyText(position, kComma), comma);
    }

    void runTime_data()
    {
        // 90 is the last timed position and 91 the first continuous one; 0 and 99 check that each
        // side stays so out to its end.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Минути";
        QTest::newRow("90 is still timed") << 90 << "Минути";
        QTest::newRow("91 runs until stopped") << 91 << "Непрекъснато";
        QTest::newRow("99") << 99 << "Непрекъснато";
    }

    void runTime()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        QCOMPARE(runTimeText(position), text);
    }

    void heaterMode_data()
    {
        // Modes 0 to 4 carry a name after the number, while 5 and 255 show the number alone, so an
        // unnamed mode still reads out.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "ПЕЧКА РЕЖИМ 0 СТОП";
        QTest::newRow("1") << 1 << "ПЕЧКА РЕЖИМ 1 ЗАПАЛВАНЕ";
        QTest::newRow("2") << 2 << "ПЕЧКА РЕЖИМ 2 ГОРЕНЕ 1";
        QTest::newRow("3") << 3 << "ПЕЧКА РЕЖИМ 3 ГОРЕНЕ 2";
        QTest::newRow("4") << 4 << "ПЕЧКА РЕЖИМ 4 ПРОДУХВАНЕ";
        QTest::newRow("5 has no name") << 5 << "ПЕЧКА РЕЖИМ 5";
        QTest::newRow("255") << 255 << "ПЕЧКА РЕЖИМ 255";
    }

    void heaterMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QCOMPARE(heaterModeText(std::uint8_t(mode)), text);
    }

    void housingTemperature()
    {
        // The raw value is printed as a whole number followed by "c", with no scaling, up to 255.
        QCOMPARE(housingTemperatureText(0), QStringLiteral("0c"));
        QCOMPARE(housingTemperatureText(25), QStringLiteral("25c"));
        QCOMPARE(housingTemperatureText(255), QStringLiteral("255c"));
    }
};

// QTEST_APPLESS_MAIN creates no application object, and the formatting functions need none.
QTEST_APPLESS_MAIN(TestReadouts)
#include "tst_readouts.moc"
