/*
 * Exercises the main window's Timer1Timer tick, and the settings reads and writes it depends on,
 * against a virtual heater reached through HeaterWindowFixture. Each test changes the heater's
 * state, calls the window directly, and then checks three things: the command codes the heater
 * logged, the window's connection flag and next poll phase, and the state of its widgets. init
 * starts the fixture before every test, and cleanup checks the log before resetting it, so each
 * test begins with an empty log.
 */
#include "frame_trace.h"
#include "heater_window_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

// Link supervision and polling, and the settings transfer it relies on, against the virtual
// heater over a real pseudo-terminal.
class TestPolling : public QObject
{
    Q_OBJECT

private:
    HeaterWindowFixture w;

    // Reads the heater's whole state, lets the lambda change it and writes it all back, so fields
    // the lambda leaves alone keep their current values.
    void setHeater(const std::function<void(HeaterState &)> &change)
    {
        HeaterState state = w.heater->state();
        change(state);
        w.heater->setState(state);
    }

private slots:
    void init() { QVERIFY(w.start()); }

    void cleanup()
    {
        // Runs before reset, because reset discards the log this check reads.
        QVERIFY(HeaterWindowFixture::onlyKnownCommands(w.commands()));
        w.reset();
    }

    void linkAttemptInOrderThenPollsInTurn()
    {
        // Fan mode 255 makes the attempt also send the 61 that follows 88; the attempts further
        // down, which keep the default mode, have 17 exchanges instead of 18.
        setHeater([](HeaterState &s) { s.fanMode = 255; });
        // The attempt switches every component off but leaves their bars alone.
        w.control<QProgressBar>("ProgressBar1")->setValue(255);
        // A phase left from an earlier link does not carry over: the first poll is the mode.
        w.form->setPollPhaseForTest(2);
        w.form->Timer1Timer();
        QCOMPARE(w.control<QProgressBar>("ProgressBar1")->value(), 255);
        // Eighteen link exchanges, then one poll of 50 because the attempt restarts the phase at
        // 0.
        const QList<int> expected = {50, 54, 56, 63, 68, 58, 59, 60, 96, 80,
                                     81, 82, 83, 84, 85, 87, 88, 61, 50};
        QCOMPARE(w.commands(), expected);
        QVERIFY(w.form->isConnected());
        // The mode poll at phase 0 moved the phase on to 1.
        QCOMPARE(w.form->nextPollPhase(), 1);
        QCOMPARE(w.control<QLabel>("LabelPechka")->text(), QStringLiteral("ПЕЧКА РЕЖИМ 0 СТОП"));
        QVERIFY(w.control<QTimer>("Timer3")->isActive());
        // The settings came from the heater.
        QCOMPARE(w.control<UpDown>("UpDown1")->position(),
                 int(VirtualHeater::factoryState().settings[0]));
        QCOMPARE(w.control<UpDown>("UpDown2")->position(),
                 int(VirtualHeater::factoryState().settings[6]));
        QVERIFY(w.control<QRadioButton>("RadioButton1")->isChecked());

        w.heater->clearLog();
        // The poll cycle is phase 0 → 50, phase 1 → 59, phase 2 → 60. Starting at phase 1, four
        // ticks send 59, 60, 50, 59 and leave the phase at 2.
        for (int i = 0; i < 4; ++i) {
            w.form->Timer1Timer();
        }
        QCOMPARE(w.commands(), (QList<int>{59, 60, 50, 59}));
        QCOMPARE(w.form->nextPollPhase(), 2);
    }

    // The trace shows the link attempt as the heater saw it: every request in the link order,
    // each followed by its reply, the link coming up; then a heater gone silent: three sends
    // and the link lost.
    void traceOfALinkAttemptAndALoss()
    {
        QTemporaryDir folder;
        FrameTrace trace;
        QVERIFY(trace.open(folder.filePath(QStringLiteral("trace.txt")), nullptr));
        setHeater([](HeaterState &s) { s.fanMode = 255; }); // the fan mode is then written too
        // The trace is attached while the port is closed and the device is then reopened, so the
        // trace records every frame of the attempt.
        w.form->portUnit().ClosePort();
        w.form->portUnit().setTrace(&trace);
        QVERIFY(w.form->portUnit().OpenDevice(w.heater->devicePath()));
        w.form->Timer1Timer();
        QVERIFY(w.form->isConnected());
        w.heater->setSilent(true);
        // Phase 0 makes the silent tick poll the mode. That gives the final request, its two
        // resends and the loss in the expected list.
        w.form->setPollPhaseForTest(0);
        w.form->Timer1Timer();
        QVERIFY(!w.form->isConnected());
        w.form->portUnit().ClosePort();
        trace.flush();

        QFile file(folder.filePath(QStringLiteral("trace.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList events;
        // A line is a time with three decimals, a direction (TX, RX or --), an optional six bytes
        // in hex and a text. Only the direction and the text are kept, so the times and bytes do
        // not affect the comparison.
        const QRegularExpression shape(
            QStringLiteral("^ *\\d+\\.\\d{3} (TX|RX|--)((?: [0-9A-F]{2}){6})? (.+)$"));
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty()) {
                continue;
            }
            const QRegularExpressionMatch match = shape.match(QString::fromUtf8(line));
            QVERIFY2(match.hasMatch(), line.constData());
            events.append(match.captured(1) + QLatin1Char(' ') + match.captured(3));
        }
        QStringList expected;
        const QList<int> linkOrder = {50, 54, 56, 63, 68, 58, 59, 60, 96,
                                      80, 81, 82, 83, 84, 85, 87, 88, 61};
        for (int code : linkOrder) {
            const QString name = QLatin1String(commandName(std::uint8_t(code)));
            expected << QStringLiteral("TX %1 request sent").arg(name)
                     << QStringLiteral("RX %1 reply latched").arg(name);
            if (code == cmdGetMode) {
                expected << QStringLiteral("-- link up");
            }
        }
        // The link is up after the first tick, so its own mode poll comes after the attempt's
        // exchanges.
        expected << "TX cmdGetMode request sent"
                 << "RX cmdGetMode reply latched"
                 << "TX cmdGetMode request sent"
                 << "TX cmdGetMode resend 2"
                 << "TX cmdGetMode resend 3"
                 << "-- link lost";
        // Runs to the longer of the two lists. value() returns an empty string past the end, so a
        // missing or an extra line fails at its own index.
        for (qsizetype i = 0; i < std::max(events.size(), expected.size()); ++i) {
            QCOMPARE(events.value(i), expected.value(i));
        }
    }

    void linkedTickWhileBurningLeavesModeEnabling()
    {
        // With the heater in mode 2, the tick that links leaves Button2 and UpDown1 enabled, and
        // Button1 and UpDown7 disabled.
        setHeater([](HeaterState &s) { s.mode = 2; });
        w.form->Timer1Timer();
        QVERIFY(w.form->isConnected());
        QVERIFY(w.control<QPushButton>("Button2")->isEnabled());
        QVERIFY(!w.control<QPushButton>("Button1")->isEnabled());
        QVERIFY(w.control<UpDown>("UpDown1")->isEnabled());
        QVERIFY(!w.control<UpDown>("UpDown7")->isEnabled());
    }

    void noPortOpenDoesNothing()
    {
        w.form->portUnit().ClosePort();
        w.form->setPollPhaseForTest(2);
        w.form->Timer1Timer();
        // Allows time for any stray frame to reach the heater before the empty log is checked.
        QTest::qWait(100);
        QVERIFY(w.commands().isEmpty());
        QCOMPARE(w.form->nextPollPhase(), 2);
    }

    void busyExchangeSkipsTheTick()
    {
        // The 100 ms reply delay makes the 20 ms single shot fire while ExecuteCommand is still
        // waiting. nestedTickRan shows that the wait processes events, and the log shows that the
        // nested tick sent nothing and left the phase at 0.
        w.heater->setReplyDelayMs(100);
        bool nestedTickRan = false;
        QTimer::singleShot(20, w.form.get(), [&] {
            w.form->Timer1Timer();
            nestedTickRan = true;
        });
        QVERIFY(w.form->ExecuteCommand(cmdGetVoltage, 0));
        QVERIFY(nestedTickRan);
        QCOMPARE(w.commands(), QList<int>{cmdGetVoltage});
        QCOMPARE(w.form->nextPollPhase(), 0);
    }

    // One silent link attempt for the whole suite: the poll fails after about 0.9 s, and the
    // next tick is a link attempt of 17 exchanges, 51 frames.
    void heaterFallsSilentWhileLinked()
    {
        QVERIFY(w.link());
        QCOMPARE(w.form->nextPollPhase(), 1);
        // At phase 1 the poll is 59. A silent heater gets it three times and the tick returns
        // after roughly 0.3 s per send. The phase still advances to 2.
        w.heater->setSilent(true);
        QElapsedTimer clock;
        clock.start();
        w.form->Timer1Timer();
        QVERIFY2(clock.elapsed() >= 880 && clock.elapsed() < 1500,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!w.form->isConnected());
        QCOMPARE(w.control<QLabel>("LabelPechka")->text(), QStringLiteral("НЯМА ВРЪЗКА С ПЕЧКАТА"));
        QCOMPARE(w.form->nextPollPhase(), 2);
        QCOMPARE(w.commands(), (QList<int>{59, 59, 59}));

        w.heater->clearLog();
        const auto before = w.control<UpDown>("UpDown1")->position();
        clock.restart();
        w.form->Timer1Timer();
        qInfo("silent link attempt: %lld ms", clock.elapsed());
        // The attempt does not stop at the first failed exchange: 17 exchanges, each sent three
        // times, give 51 frames, starting with three 50s and then three 54s.
        QCOMPARE(w.commands().size(), 51);
        QCOMPARE(w.commands().mid(0, 6), (QList<int>{50, 50, 50, 54, 54, 54}));
        QVERIFY(!w.form->isConnected());
        QCOMPARE(w.control<QLabel>("LabelPechka")->text(), QStringLiteral("НЯМА ВРЪЗКА С ПЕЧКАТА"));
        QVERIFY(w.control<QPushButton>("Button1")->isEnabled());
        QVERIFY(w.control<UpDown>("UpDown7")->isEnabled());
        // No settings were read, so UpDown1 keeps its position. The attempt resets the phase to 0.
        QCOMPARE(w.control<UpDown>("UpDown1")->position(), before);
        QCOMPARE(w.form->nextPollPhase(), 0);
    }

    // The link comes up and is lost again within the same tick: every remaining exchange of
    // the attempt still goes out and no poll follows. The heater answers the mode and then
    // only with a wrong code, which fails each exchange without waiting.
    void heaterAnswersModeThenFails()
    {
        QTimer watch;
        watch.setInterval(1);
        // Polls every millisecond. Once the heater has received its first request, it switches the
        // heater to setWrongCode(cmdStart). The 20 ms reply delay gives the watch time to act.
        connect(&watch, &QTimer::timeout, this, [this, &watch] {
            if (!w.heater->received().isEmpty()) {
                w.heater->setWrongCode(cmdStart);
                watch.stop();
            }
        });
        w.heater->setReplyDelayMs(20);
        watch.start();
        w.form->Timer1Timer();
        const QList<int> sent = w.commands();
        // The mode is sent once and answered. Each of the other 16 exchanges then fails three
        // times, no fan mode write is sent, and the phase is left at 1.
        QCOMPARE(sent.size(), 1 + 16 * 3);
        QCOMPARE(sent.count(cmdGetMode), 1);
        QVERIFY(!sent.contains(cmdSetCabinFanMode));
        QVERIFY(!w.form->isConnected());
        QCOMPARE(w.form->nextPollPhase(), 1);
        QCOMPARE(w.control<QLabel>("LabelPechka")->text(), QStringLiteral("НЯМА ВРЪЗКА С ПЕЧКАТА"));
    }

    // Values are taken as they come; the up-downs hold them within their ranges.
    void readAllSettingsClampsByRange()
    {
        // These settings map, in order, to UpDown1, 4, 5, 7, 3, 6 and 2. UpDown1 raises 0 to 10
        // and UpDown7 lowers 12 to 10; the other values are within range and are shown unchanged.
        setHeater([](HeaterState &s) { s.settings = {0, 40, 100, 12, 3, 10, 95}; });
        w.form->ReadAllSettings();
        QCOMPARE(w.commands(), (QList<int>{96, 80, 81, 82, 83, 84, 85, 87, 88}));
        QCOMPARE(w.control<UpDown>("UpDown1")->position(), 10);
        QCOMPARE(w.control<UpDown>("UpDown4")->position(), 40);
        QCOMPARE(w.control<UpDown>("UpDown5")->position(), 100);
        QCOMPARE(w.control<UpDown>("UpDown7")->position(), 10);
        QCOMPARE(w.control<UpDown>("UpDown3")->position(), 3);
        QCOMPARE(w.control<UpDown>("UpDown6")->position(), 10);
        QCOMPARE(w.control<UpDown>("UpDown2")->position(), 95);
        QCOMPARE(w.control<QLineEdit>("Edit7")->text(), QStringLiteral("10"));
    }

    void cabinFanModeWriteBack()
    {
        // The fan mode is written back only while the window counts as connected;
        // noWriteBackWithoutLink covers the other case.
        w.form->setConnectedForTest(true);
        setHeater([](HeaterState &s) { s.fanMode = 1; });
        w.form->ReadAllSettings();
        QVERIFY(w.control<QRadioButton>("RadioButton1")->isChecked());
        QVERIFY(!w.control<QRadioButton>("RadioButton2")->isChecked());
        QCOMPARE(w.commands().last(), int(cmdSetCabinFanMode));
        QCOMPARE(w.heater->received().last().bytes, QByteArray::fromHex("FA3DFFFF350D"));

        w.heater->clearLog();
        // A second read ends with the get, so the write is not repeated here.
        w.form->ReadAllSettings();
        QCOMPARE(w.commands().last(), int(cmdGetCabinFanMode));

        w.heater->clearLog();
        // Fan mode 0 checks RadioButton2 and triggers a write again, with different bytes.
        setHeater([](HeaterState &s) { s.fanMode = 0; });
        w.form->ReadAllSettings();
        QVERIFY(w.control<QRadioButton>("RadioButton2")->isChecked());
        QCOMPARE(w.heater->received().last().bytes, QByteArray::fromHex("FA3D0F0F550D"));
        QVERIFY(w.control<QRadioButton>("RadioButton1")->isHidden() &&
                w.control<QRadioButton>("RadioButton2")->isHidden());
    }

    void noWriteBackWithoutLink()
    {
        setHeater([](HeaterState &s) { s.fanMode = 1; });
        w.form->ReadAllSettings();
        QVERIFY(w.control<QRadioButton>("RadioButton1")->isChecked());
        QVERIFY(!w.commands().contains(cmdSetCabinFanMode));
    }

    void writeAllSettingsSendsPositionsAsTheyStand()
    {
        // Positions are sent in the order UpDown1, 4, 5, 7, 3, 6, 2. Every position except
        // UpDown5's 33 is at its start value, which gives the arguments 70, 70, 33, 5, 5, 5, 60.
        // Writing leaves UpDown1 at 70.
        w.control<UpDown>("UpDown5")->setPosition(33);
        w.form->WriteAllSettings();
        QCOMPARE(w.commands(), (QList<int>{64, 65, 66, 69, 70, 71, 73}));
        QCOMPARE(w.arguments(), (QList<int>{70, 70, 33, 5, 5, 5, 60}));
        QCOMPARE(w.control<UpDown>("UpDown1")->position(), 70);
    }
};

QTEST_MAIN(TestPolling)
#include "tst_polling.moc"
