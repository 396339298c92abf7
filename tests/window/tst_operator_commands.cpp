/*
 * A Qt Test suite drives the heater window through HeaterWindowFixture against a virtual heater.
 * It checks which command codes reach the heater, what the up-downs, labels and bars show, and
 * which controls stay enabled after each exchange. init starts the window and seeds the last
 * accepted values. cleanup checks that only known commands were sent and then resets the fixture.
 * Data rows cover each component's on/off pair and both failure modes. Timer handlers are called
 * directly, so each test controls when a poll or blink step runs.
 */
#include "heater_window_fixture.h"
#include "readout_format.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

// How an operator's exchange can fail: refused at once because a poll is waiting for its
// answer (the click lands during that wait), or sent three times without an answer.
enum class Failure
{
    // Produced by clickFailing: replies are delayed 150 ms and the click fires 30 ms into the poll
    // that Timer1Timer starts.
    Busy,
    // Produced by a silent heater; the tests expect the command to be sent three times and the
    // link to drop.
    Unanswered
};
// Registers the enum as a metatype so it can be a column that QFETCH reads.
Q_DECLARE_METATYPE(Failure)

// What the operator commands from the window, against the virtual heater.
class TestOperatorCommands : public QObject
{
    Q_OBJECT

private:
    // Shared by every test function; init starts it and cleanup resets it, so no window or heater
    // state carries over between tests.
    HeaterWindowFixture w;

    // Returns fourteen command buttons; withoutLinkNothingIsSent clicks them in this order.
    QList<QPushButton *> allButtons() const
    {
        QList<QPushButton *> buttons;
        for (const char *name :
             {"Button1", "Button2", "Button3", "Button4", "Button9", "Button10", "Button15",
              "Button16", "Button7", "Button8", "Button13", "Button14", "Button11", "Button12"}) {
            buttons << w.control<QPushButton>(name);
        }
        return buttons;
    }

    QList<QWidget *> upDowns(std::initializer_list<const char *> names) const
    {
        QList<QWidget *> found;
        for (const char *name : names) {
            found << w.control<UpDown>(name);
        }
        return found;
    }

    // The five setting up-downs that stay enabled while a component or the heater runs; UpDown7
    // and UpDown2 of the "all" group are left out.
    QList<QWidget *> tuningGroup() const
    {
        return upDowns({"UpDown1", "UpDown4", "UpDown5", "UpDown3", "UpDown6"});
    }

    // The "all" group: the seven setting up-downs and the command buttons.
    QList<QWidget *> allGroup() const
    {
        QList<QWidget *> all =
            upDowns({"UpDown1", "UpDown4", "UpDown5", "UpDown7", "UpDown3", "UpDown6", "UpDown2"});
        for (QPushButton *b : allButtons()) {
            all.append(b);
        }
        return all;
    }

    // Only these controls of the "all" group are enabled.
    void verifyOnlyEnabled(const QList<QWidget *> &enabled) const
    {
        for (QWidget *c : allGroup()) {
            // The failure message carries the control's name, so a mismatch shows which control is
            // wrong.
            QVERIFY2(c->isEnabled() == enabled.contains(c), qPrintable(c->objectName()));
        }
    }

private slots:
    void init()
    {
        QVERIFY(w.start());
        // Gives rollbackValue its starting values; before any link, row 0 reads 70.
        w.form->SeedLastAccepted();
    }

    void cleanup()
    {
        // Runs before reset, so the command log of the test that just ended is the one checked.
        QVERIFY(HeaterWindowFixture::onlyKnownCommands(w.commands()));
        w.reset();
    }

    void withoutLinkNothingIsSent()
    {
        for (QPushButton *button : allButtons()) {
            button->click();
        }
        // With no link the step stays local: 70 becomes 71 and Label17 follows, but the accepted
        // value for row 0 stays 70.
        w.control<UpDown>("UpDown1")->rightArrow()->click();
        QCOMPARE(w.control<UpDown>("UpDown1")->position(), 71);
        QCOMPARE(w.control<QLabel>("Label17")->text(), frequencyText(71, QLocale()));
        // Stepping up from 90 switches Label14's text even without a link.
        w.control<UpDown>("UpDown2")->setPosition(90);
        w.control<UpDown>("UpDown2")->rightArrow()->click();
        QCOMPARE(w.control<QLabel>("Label14")->text(), QStringLiteral("Непрекъснато"));
        // Gives any queued send 100 ms to happen before the log is checked as empty.
        QTest::qWait(100);
        QVERIFY(w.commands().isEmpty());
        QCOMPARE(w.control<QProgressBar>("ProgressBar1")->value(), 0);
        QVERIFY(!w.form->isHeaterRunning());
        // The steps stay in the controls; nothing was accepted.
        QCOMPARE(w.form->rollbackValue(0), 70);
    }

    void componentOnThenOff_data()
    {
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("onCode");
        QTest::addColumn<int>("offCode");
        // Each row gives the on button, the off button, the bar, and the codes the heater must
        // receive, in that order.
        QTest::newRow("glow plug") << "Button3"
                                   << "Button4"
                                   << "ProgressBar1" << 53 << 54;
        QTest::newRow("water pump") << "Button10"
                                    << "Button9"
                                    << "ProgressBar4" << 55 << 56;
        QTest::newRow("fuel pump") << "Button16"
                                   << "Button15"
                                   << "ProgressBar3" << 62 << 63;
        QTest::newRow("turbine") << "Button7"
                                 << "Button8"
                                 << "ProgressBar5" << 67 << 68;
        QTest::newRow("cabin fan") << "Button13"
                                   << "Button14"
                                   << "ProgressBar6" << 57 << 58;
    }

    void componentOnThenOff()
    {
        QFETCH(QString, on);
        QFETCH(QString, off);
        QFETCH(QString, bar);
        QFETCH(int, onCode);
        QFETCH(int, offCode);
        QVERIFY(w.link());
        auto *onButton = w.control<QPushButton>(on);
        auto *offButton = w.control<QPushButton>(off);
        auto *progress = w.control<QProgressBar>(bar);
        // The water pump's row is hidden; its handlers are called as the program would.
        QMetaObject::invokeMethod(w.form.get(), qPrintable(on + "Click"));
        // A confirmed on sets the bar to 255, and a confirmed off sets it back to 0.
        QCOMPARE(progress->value(), 255);
        // While a component runs, only the tuning up-downs and that component's off button are
        // enabled.
        verifyOnlyEnabled(tuningGroup() << offButton);
        QMetaObject::invokeMethod(w.form.get(), qPrintable(off + "Click"));
        QCOMPARE(progress->value(), 0);
        QCOMPARE(w.commands(), (QList<int>{onCode, offCode}));
        // After off, the on button and UpDown7 are usable again.
        QVERIFY(onButton->isEnabled() && w.control<UpDown>("UpDown7")->isEnabled());
    }

    void unansweredOnCommandLeavesBarAtZero()
    {
        QVERIFY(w.link());
        // The bar is preset to 255 so that an unchanged bar would fail: the failed on must drive
        // it to 0.
        w.control<QProgressBar>("ProgressBar3")->setValue(255);
        w.heater->setSilent(true);
        w.control<QPushButton>("Button16")->click();
        QCOMPARE(w.control<QProgressBar>("ProgressBar3")->value(), 0);
        QVERIFY(!w.form->isConnected());
        // Three unanswered sends of code 62, after which the window drops the link.
        QCOMPARE(w.commands(), (QList<int>{62, 62, 62}));
    }

    void startAndStop()
    {
        QVERIFY(w.link());
        w.control<QPushButton>("Button1")->click();
        QVERIFY(w.form->isHeaterRunning());
        verifyOnlyEnabled(tuningGroup() << w.control<QPushButton>("Button2"));
        // The heater's mode reads 1 after a confirmed START.
        QCOMPARE(w.heater->state().mode, std::uint8_t(1));
        // The picture blinks with the title now.
        w.form->Timer3Timer();
        QCOMPARE(w.control<Picture>("Image1")->isHidden(),
                 w.control<QLabel>("LabelCalvento")->isHidden());

        w.control<QPushButton>("Button2")->click();
        QVERIFY(!w.form->isHeaterRunning());
        QVERIFY(!w.control<Picture>("Image1")->isHidden());
        // START and STOP are the only commands sent, one each.
        QCOMPARE(w.commands(), (QList<int>{cmdStart, cmdStop}));
        QVERIFY(w.control<QPushButton>("Button1")->isEnabled());
    }

    void failures_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::newRow("refused as busy") << Failure::Busy;
        QTest::newRow("unanswered") << Failure::Unanswered;
    }

    // Clicks the control so that its exchange fails as the row says.
    void clickFailing(Failure failure, QAbstractButton *control)
    {
        if (failure == Failure::Unanswered) {
            w.heater->setSilent(true);
            control->click();
            return;
        }
        // The 150 ms delay keeps the poll's exchange open, and the click must land during that
        // wait so the window refuses it as busy.
        w.heater->setReplyDelayMs(150);
        QTimer::singleShot(30, w.form.get(), [control] { control->click(); });
        w.form->Timer1Timer();
    }

    // START that the heater did not confirm: the flame must not blink as if it ran. The
    // enabling is START's all the same.
    void unconfirmedStartLeavesTheHeaterStopped_data() { failures_data(); }

    void unconfirmedStartLeavesTheHeaterStopped()
    {
        QFETCH(Failure, failure);
        QVERIFY(w.link());
        clickFailing(failure, w.control<QPushButton>("Button1"));
        // A refused START is never sent; an unanswered one is sent three times.
        QCOMPARE(w.commands().count(cmdStart), failure == Failure::Busy ? 0 : 3);
        QVERIFY(!w.form->isHeaterRunning());
        if (failure == Failure::Busy) {
            // The enabling matches a running heater even though the heater never confirmed START.
            verifyOnlyEnabled(tuningGroup() << w.control<QPushButton>("Button2"));
        } else {
            QVERIFY(!w.form->isConnected());
        }
        // Two blink steps, so that the picture would have been hidden in one of them.
        w.form->Timer3Timer();
        QVERIFY(!w.control<Picture>("Image1")->isHidden());
        w.form->Timer3Timer();
        QVERIFY(!w.control<Picture>("Image1")->isHidden());
    }
    void turbineLevelAboveTenIsHeldAtTen_data()
    {
        QTest::addColumn<QString>("upDown");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("row");
        // The last column is the row index into the rollback values: 3, 4 and 5.
        QTest::newRow("ignition") << "UpDown7" << int(cmdSetTurbineIgnition) << 3;
        QTest::newRow("burning 1") << "UpDown3" << int(cmdSetTurbineBurn1) << 4;
        QTest::newRow("burning 2") << "UpDown6" << int(cmdSetTurbineBurn2) << 5;
    }

    void turbineLevelAboveTenIsHeldAtTen()
    {
        QFETCH(QString, upDown);
        QFETCH(int, code);
        QFETCH(int, row);
        QVERIFY(w.link());
        // The heater answers this setting command with 12, whatever value was sent.
        w.heater->setValueOverride(std::uint8_t(code), 12);
        UpDown *control = w.control<UpDown>(upDown);
        control->setPosition(5);
        // The step from 5 sends 6; the confirmed 12 is held at 10 in both the control and the
        // rollback row.
        control->rightArrow()->click();
        QCOMPARE(w.arguments(), QList<int>{6});
        QCOMPARE(control->position(), 10);
        QCOMPARE(w.form->rollbackValue(std::size_t(row)), 10);
    }

    void fuelSettingShowsTheConfirmedValue()
    {
        QVERIFY(w.link());
        // The heater confirms 50 for the fuel burn-1 command.
        w.heater->setValueOverride(cmdSetFuelBurn1, 50);
        w.control<UpDown>("UpDown4")->setPosition(70);
        // The step from 70 sends 69; the heater confirms 50, so the control, Label18 and rollback
        // row 1 all show 50.
        w.control<UpDown>("UpDown4")->leftArrow()->click();
        QCOMPARE(w.arguments(), QList<int>{69});
        QCOMPARE(w.control<UpDown>("UpDown4")->position(), 50);
        QCOMPARE(w.control<QLabel>("Label18")->text(), frequencyText(50, QLocale()));
        QCOMPARE(w.form->rollbackValue(1), 50);
    }

    // The heater holds 40 while the row's start value is 70: a change it does not confirm goes
    // back to what the link attempt read, 40, so that a later store writes the heater's own
    // value back and not a value nobody chose.
    void unconfirmedChangeReturnsToTheHeatersValue_data() { failures_data(); }

    void unconfirmedChangeReturnsToTheHeatersValue()
    {
        QFETCH(Failure, failure);
        HeaterState held = w.heater->state();
        held.settings[kFuelIgnition] = 40;
        w.heater->setState(held);
        // Before linking, the rollback row still holds the seeded 70.
        QCOMPARE(w.form->rollbackValue(kFuelIgnition), 70);
        QVERIFY(w.link());
        // The link attempt reads the heater's 40 into the control.
        QCOMPARE(w.control<UpDown>("UpDown1")->position(), 40);

        clickFailing(failure, w.control<UpDown>("UpDown1")->rightArrow());
        // A busy refusal must not send the setting command at all; an unanswered one may.
        QVERIFY(!w.commands().contains(cmdSetFuelIgnition) || failure == Failure::Unanswered);
        QCOMPARE(w.control<UpDown>("UpDown1")->position(), 40);
        QCOMPARE(w.control<QLabel>("Label17")->text(), frequencyText(40, QLocale()));
        QCOMPARE(w.form->rollbackValue(kFuelIgnition), 40);
    }

    // A position set by hand was neither read nor confirmed: an unconfirmed step from it goes
    // back to the value the link attempt read (the factory 60), not to where it stood.
    void unconfirmedChangeRollsBack()
    {
        QVERIFY(w.link());
        // A position set by hand is not recorded as a rollback value.
        w.control<UpDown>("UpDown1")->setPosition(40);
        w.heater->setSilent(true);
        w.control<UpDown>("UpDown1")->rightArrow()->click();
        // The unanswered step from 40 falls back to 60, the value read at link time.
        QCOMPARE(w.control<UpDown>("UpDown1")->position(), 60);
        QCOMPARE(w.control<QLabel>("Label17")->text(), frequencyText(60, QLocale()));
        QCOMPARE(w.form->rollbackValue(kFuelIgnition), 60);
        QVERIFY(!w.form->isConnected());
    }

    void runTimeLabelAroundNinety()
    {
        QVERIFY(w.link());
        // The 100 ms reply delay lets the 40 ms single shot read Label14 while the exchange is
        // still open.
        w.heater->setReplyDelayMs(100);
        w.control<UpDown>("UpDown2")->setPosition(89);
        QString during;
        QTimer::singleShot(40, w.form.get(),
                           [&] { during = w.control<QLabel>("Label14")->text(); });
        w.control<UpDown>("UpDown2")->rightArrow()->click();
        // While the answer is pending, the label still shows the text for 89.
        QCOMPARE(during, QStringLiteral("Минути"));
        QCOMPARE(w.control<UpDown>("UpDown2")->position(), 90);
        QCOMPARE(w.control<QLabel>("Label14")->text(), QStringLiteral("Непрекъснато"));
        // Recomputing the labels at position 90 gives a different text from the one the confirmed
        // step left.
        w.form->UpdateSettingLabels();
        QCOMPARE(w.control<QLabel>("Label14")->text(), QStringLiteral("Минути"));
    }

    void storeSettings()
    {
        QVERIFY(w.link());
        w.control<UpDown>("UpDown5")->setPosition(33);
        w.control<QPushButton>("Button11")->click();
        const QList<int> sent = w.commands();
        // Storing sends eight commands and then nine more; only these seventeen are compared, so
        // any later ones are not checked.
        QCOMPARE(sent.mid(0, 8), (QList<int>{64, 65, 66, 69, 70, 71, 73, 75}));
        QCOMPARE(sent.mid(8, 9), (QList<int>{96, 80, 81, 82, 83, 84, 85, 87, 88}));
        // Stored slot 2 receives UpDown5's 33.
        QCOMPARE(int(w.heater->state().stored[2]), 33);
        QCOMPARE(w.control<UpDown>("UpDown5")->position(), 33);
        // The store writes each value to Memo1; this checks the burn-2 line.
        QVERIFY(w.control<QPlainTextEdit>("Memo1")->toPlainText().contains(
            QStringLiteral("Горене 2 = 33")));
        QVERIFY(w.control<QPushButton>("Button1")->isEnabled());
    }

    void factoryReset()
    {
        QVERIFY(w.link());
        HeaterState changed = w.heater->state();
        // Non-factory values, so the reset has to change every row.
        changed.settings = {20, 21, 22, 1, 2, 3, 4};
        w.heater->setState(changed);
        w.control<QPushButton>("Button12")->click();
        QCOMPARE(w.commands().first(), int(cmdFactoryReset));
        const HeaterState factory = VirtualHeater::factoryState();
        const auto rows = w.form->SettingRows();
        // Setting rows and factory.settings share their index order.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].upDown->position(), int(factory.settings[i]));
        }
        // After a factory reset, every control in the "all" group is enabled.
        verifyOnlyEnabled(allGroup());
        const QStringList lines = w.control<QPlainTextEdit>("Memo1")->toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[1],
                 QStringLiteral("Горивна Помпа Режим Палене = %1").arg(factory.settings[0]));
        QCOMPARE(lines[7], QStringLiteral("Време на Работа = %1").arg(factory.settings[6]));
    }
};

// QTEST_MAIN creates the application and runs each private slot; the moc include is needed because
// the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestOperatorCommands)
#include "tst_operator_commands.moc"
