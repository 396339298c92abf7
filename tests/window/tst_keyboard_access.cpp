// The window without a mouse: step keys on the setting edits against the virtual heater, the
// save keys, the menu keys, visible focus, and what assistive technology hears.
#include "heater_window_fixture.h"
#include "readout_format.h"
#include "theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Sends the press and the release straight to the target with sendEvent, so they are handled
// before this returns and no window or focus is needed; the empty text means only the key code and
// modifiers count, and autoRepeat true marks both events as a held key's repeats.
void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &release);
}

// Stops the whole run with qFatal when an object has no accessible interface, so every caller can
// use the returned pointer without a null check.
QAccessibleInterface *accessibleOf(QObject *object)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    if (!face) {
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    }
    return face;
}

} // namespace

// One HeaterWindowFixture serves every test function: init starts it and seeds the accepted
// values, the test drives the window through keys or accessibility calls, and cleanup checks the
// sent commands and resets the fixture before the next row.
class TestKeyboardAccess : public QObject
{
    Q_OBJECT

private:
    // Shared by all rows; it holds the window, the virtual heater and the record of commands and
    // arguments that reached the heater.
    HeaterWindowFixture w;

    // Waits for the window to be exposed and active before giving focus, because focus asked for
    // on an inactive window may not arrive; QTRY_VERIFY then polls until the focus is really
    // there.
    void showOn(QWidget *tab, QWidget *focus)
    {
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.control<QTabWidget>("PageControl1")->setCurrentWidget(tab);
        focus->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(focus->hasFocus());
    }

    // The write requests of the ignition rate that reached the heater, with their arguments.
    QList<int> ignitionWrites() const
    {
        // Commands and arguments are read as two lists of equal length and paired by index, so
        // each kept argument is the one sent with that ignition-rate command, in send order.
        QList<int> sent;
        const QList<int> codes = w.commands();
        const QList<int> args = w.arguments();
        for (qsizetype i = 0; i < codes.size(); ++i) {
            if (codes[i] == cmdSetFuelIgnition) {
                sent << args[i];
            }
        }
        return sent;
    }

private slots:
    // The theme is applied once for the run; focusIsVisible compares pixels drawn under it.
    void initTestCase() { applyTheme(*qApp); }

    // Seeding the last accepted values gives rollbackValue a defined starting point before any
    // step is taken.
    void init()
    {
        QVERIFY(w.start());
        w.form->SeedLastAccepted();
    }

    void cleanup()
    {
        // After each row, no command codes outside the known set may have reached the heater; the
        // fixture is then reset so rows do not share state.
        QVERIFY(HeaterWindowFixture::onlyKnownCommands(w.commands()));
        w.reset();
    }

    // The step column is the change per press; rows with 0 prove the key is not treated as a step.
    // Plus counts with Shift or with the keypad flag, and Ctrl+Right is excluded.
    void stepKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("step");
        QTest::newRow("Right") << int(Qt::Key_Right) << 0 << 1;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << 1;
        QTest::newRow("Plus with Shift") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << 1;
        QTest::newRow("keypad Plus") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("Left") << int(Qt::Key_Left) << 0 << -1;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << -1;
        QTest::newRow("Minus") << int(Qt::Key_Minus) << 0 << -1;
        QTest::newRow("Ctrl+Right is no step")
            << int(Qt::Key_Right) << int(Qt::ControlModifier) << 0;
        QTest::newRow("a digit is no step") << int(Qt::Key_5) << 0 << 0;
    }

    // Each press is one step through the arrows' own handler: the heater gets the new value
    // and confirms it, and it becomes the value a later rollback returns to.
    void stepKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, step);
        // The link must be up so each step is written to the heater and confirmed.
        QVERIFY(w.link());
        showOn(w.control("ГОРИВО"), w.control<QLineEdit>("Edit1"));
        const int start = w.control<UpDown>("UpDown1")->position(); // as the heater reported it
        // Kept so rows with no step can prove the rollback value did not move.
        const int accepted = w.form->rollbackValue(0);
        for (int press = 1; press <= 3; ++press) {
            pressKey(w.control<QLineEdit>("Edit1"), key, Qt::KeyboardModifiers(modifiers));
        }
        // For example, a start of 70 and Left gives 67, with the writes 69, 68 and 67 expected
        // below.
        const int expected = start + 3 * step;
        QCOMPARE(w.control<UpDown>("UpDown1")->position(), expected);
        QCOMPARE(w.control<QLineEdit>("Edit1")->text(), QString::number(expected));
        // The rollback value moves only when a step was sent and confirmed; for step 0 it stays at
        // the seeded value.
        QCOMPARE(w.form->rollbackValue(0), step == 0 ? accepted : expected);
        // The frequency label is formatted from the position in the current locale, so it must
        // follow each step.
        QCOMPARE(w.control<QLabel>("Label17")->text(), frequencyText(expected, QLocale()));
        // One write per press, each carrying the running value after that press.
        const QList<int> writes =
            step == 0 ? QList<int>{} : QList<int>{start + step, start + 2 * step, expected};
        QCOMPARE(ignitionWrites(), writes);
    }

    // The heater does not confirm: the position returns to the last accepted value, exactly
    // as after an arrow click.
    void refusedStepRollsBack()
    {
        QVERIFY(w.link());
        showOn(w.control("ГОРИВО"), w.control<QLineEdit>("Edit1"));
        const int start = w.control<UpDown>("UpDown1")->position();
        const int accepted = w.form->rollbackValue(0);
        // The heater stops replying, so no write is confirmed.
        w.heater->setSilent(true);
        pressKey(w.control<QLineEdit>("Edit1"), Qt::Key_Right);
        QCOMPARE(w.control<UpDown>("UpDown1")->position(), accepted);
        QCOMPARE(w.form->rollbackValue(0), accepted);
        QCOMPARE(w.control<QLabel>("Label17")->text(), frequencyText(accepted, QLocale()));
        // One press gives three identical writes of start + 1 with no reply, and the link is
        // dropped afterwards, as the next check shows.
        QCOMPARE(ignitionWrites(), (QList<int>{start + 1, start + 1, start + 1}));
        QVERIFY(!w.form->isConnected());
    }

    // Without a link the step stays in the control and nothing is sent; a disabled up-down
    // takes no step at all.
    void noExchangeWithoutLinkAndNoStepWhenDisabled()
    {
        // No link is made here, so any exchange would have nowhere to go.
        showOn(w.control("TabSheet2"), w.control<QLineEdit>("Edit2"));
        // The position is set directly, so one Up step must give 91.
        w.control<UpDown>("UpDown2")->setPosition(90);
        pressKey(w.control<QLineEdit>("Edit2"), Qt::Key_Up);
        QCOMPARE(w.control<UpDown>("UpDown2")->position(), 91);
        QCOMPARE(w.control<QLabel>("Label14")->text(), runTimeText(91));
        w.form->DisableAllControls();
        // The edit stays enabled and still takes the key; only the up-down's own disabled state
        // may block the step.
        QVERIFY(w.control<QLineEdit>("Edit2")->isEnabled());
        pressKey(w.control<QLineEdit>("Edit2"), Qt::Key_Up);
        QCOMPARE(w.control<UpDown>("UpDown2")->position(), 91);
        // A short wait lets any exchange queued by the presses show up before the empty command
        // list is checked.
        QTest::qWait(50);
        QVERIFY(w.commands().isEmpty());
        // The rollback value at index 6 stays 60 while the control shows 91: steps that were never
        // confirmed do not touch it.
        QCOMPARE(w.form->rollbackValue(6), 60);
    }

    // A held key repeats while the first step's exchange waits: each repeat meets the busy
    // exchange at once and sends nothing, and none is replayed once the wait is over.
    void heldKeyQueuesNothing()
    {
        QVERIFY(w.link());
        showOn(w.control("ГОРИВО"), w.control<QLineEdit>("Edit1"));
        const int start = w.control<UpDown>("UpDown1")->position();
        // Each reply takes 150 ms, so the first step's exchange is still open while the timer
        // fires.
        w.heater->setReplyDelayMs(150);
        int repeats = 0;
        QTimer repeat;
        repeat.setInterval(20);
        // Repeats can be counted before the first pressKey returns only if that press's exchange
        // runs the event loop while it waits; at 20 ms intervals a 150 ms wait has room for about
        // seven.
        connect(&repeat, &QTimer::timeout, this, [&] {
            pressKey(w.control<QLineEdit>("Edit1"), Qt::Key_Right, Qt::NoModifier, true);
            ++repeats;
        });
        repeat.start();
        pressKey(w.control<QLineEdit>("Edit1"), Qt::Key_Right);
        repeat.stop();
        // The message gives the count so a slow run that produced too few repeats can be told
        // apart.
        QVERIFY2(repeats >= 3, qPrintable(QString::number(repeats)));
        QCOMPARE(w.control<UpDown>("UpDown1")->position(), start + 1);
        QCOMPARE(w.form->rollbackValue(0), start + 1);
        // 400 ms is well past the reply delay, so a repeat replayed after the wait would show up
        // in the writes.
        QTest::qWait(400);
        QCOMPARE(ignitionWrites(), QList<int>{start + 1});
        QCOMPARE(w.control<UpDown>("UpDown1")->position(), start + 1);
        QVERIFY(w.form->isConnected());
    }

    // The where column is the object name the key is sent to; Ctrl+S on a setting edit and a plain
    // letter on the picture must not save.
    void saveKeys_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("saves");
        QTest::newRow("Enter on the picture") << "Image2" << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("keypad Enter on the picture")
            << "Image2" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Space on the picture") << "Image2" << int(Qt::Key_Space) << 0 << true;
        QTest::newRow("Ctrl+S in the summary")
            << "Memo1" << int(Qt::Key_S) << int(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+S on the tab bar")
            << "qt_tabwidget_tabbar" << int(Qt::Key_S) << int(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+S on another tab")
            << "Edit1" << int(Qt::Key_S) << int(Qt::ControlModifier) << false;
        QTest::newRow("a letter on the picture") << "Image2" << int(Qt::Key_S) << 0 << false;
    }

    // The keys save what the summary shows, through the same save as a click.
    void saveKeys()
    {
        QFETCH(QString, where);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, saves);
        // The directory and the report are removed when the row ends; the chosen path has no
        // extension, and the save adds ".txt", as the checks below expect.
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("report"));
        int asked = 0;
        // The first hook stands in for the file dialog: it counts each time it is asked and
        // returns the path. The second hook fails the row on any error the save reports.
        w.form->setSaveHooksForTest(
            [&] {
                ++asked;
                return chosen;
            },
            [](const QString &error) { QFAIL(qPrintable(error)); });
        auto *target = w.form->findChild<QWidget *>(where);
        QVERIFY(target);
        QWidget *logTab = w.control("TabSheet4");
        QWidget *fuelTab = w.control("ГОРИВО");
        // Shows the tab that holds the target; the tab bar lies in neither sheet, so it falls back
        // to the log tab.
        QWidget *tab = logTab->isAncestorOf(target)    ? logTab
                       : fuelTab->isAncestorOf(target) ? fuelTab
                                                       : logTab;
        showOn(tab, target);
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(asked, saves ? 1 : 0);
        QCOMPARE(QFile::exists(chosen + QStringLiteral(".txt")), saves);
        if (saves) {
            QFile file(chosen + QStringLiteral(".txt"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The file must hold the summary text, which contains "Настройки".
            QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Настройки")));
        }
    }

    // The tab column is the page index and the chain is the focus order expected after the tab
    // bar; index 3 has no row.
    void tabOrder_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("chain");
        QTest::newRow("ПЕЧКА") << 0 << QStringList{"Button1", "Button2",  "Button3",
                                                   "Button4", "Button11", "Button12"};
        QTest::newRow("ГОРИВО") << 1 << QStringList{"Button16", "Button15", "Edit1",   "Edit4",
                                                    "Edit5",    "Button11", "Button12"};
        QTest::newRow("ТУРБИНА") << 2 << QStringList{"Button7", "Button8",  "Edit7",   "Edit3",
                                                     "Edit6",   "Button11", "Button12"};
        QTest::newRow("ОПЦИИ") << 4 << QStringList{"Edit2", "Button11", "Button12"};
        QTest::newRow("Лог Файл") << 5 << QStringList{"Memo1", "Image2", "Button11", "Button12"};
    }

    // Tab walks from the tab bar through the tab's controls from the top, then the panel's
    // buttons, and back to the tab bar.
    void tabOrder()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, chain);
        QTabBar *bar = w.control<QTabWidget>("PageControl1")->tabBar();
        showOn(w.control<QTabWidget>("PageControl1")->widget(tab), bar);
        QStringList walked;
        // Runs chain.size() + 1 times so the last Tab must wrap back to the tab bar; the ОПЦИИ row
        // takes four presses for its three controls.
        for (int i = 0; i <= chain.size(); ++i) {
            // Each Tab goes to whatever has the focus now, so the walk continues from the previous
            // press.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, chain + QStringList{bar->objectName()});
    }

    // Alt (through the style) and F10 (the window's own) put the focus on the menu with
    // "Конфигурация" active; Escape gives it back to where it was.
    void menuKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Alt") << int(Qt::Key_Alt);
        QTest::newRow("F10") << int(Qt::Key_F10);
    }

    void menuKeys()
    {
        QFETCH(int, key);
        showOn(w.control("TabSheet1"), w.control<QPushButton>("Button3"));
        // A real Alt press carries the Alt modifier itself, so it is sent with it here.
        if (key == Qt::Key_Alt) {
            QTest::keyClick(w.control<QPushButton>("Button3"), Qt::Key_Alt, Qt::AltModifier);
        } else {
            QTest::keyClick(w.control<QPushButton>("Button3"), Qt::Key_F10);
        }
        // Both keys must move the focus into the menu bar and make Config1 the active action.
        QVERIFY(w.form->menuBar()->hasFocus());
        QCOMPARE(w.form->menuBar()->activeAction(), w.control<QAction>("Config1"));
        QTest::keyClick(w.form->menuBar(), Qt::Key_Escape);
        // After Escape the focus returns to Button3 after event processing, hence the polling.
        QTRY_VERIFY(w.control<QPushButton>("Button3")->hasFocus());
    }

    // An empty pressed value means no key: the focus starts on the expected control and a mode
    // update is driven instead.
    void focusFollowsTheEnabling_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("focus");
        QTest::newRow("START: on to STOP") << "Button1"
                                           << "Button2";
        QTest::newRow("glow plug on: on to its off") << "Button3"
                                                     << "Button4";
        QTest::newRow("a mode poll while burning keeps STOP") << ""
                                                              << "Button2";
    }

    // A control that the routines disable under the focus hands it on, so the keyboard
    // operator is never left on the tab bar.
    void focusFollowsTheEnabling()
    {
        QFETCH(QString, pressed);
        QFETCH(QString, focus);
        QVERIFY(w.link());
        // With no pressed control the start is the control that must keep the focus.
        auto *start = w.form->findChild<QWidget *>(pressed.isEmpty() ? focus : pressed);
        showOn(w.control("TabSheet1"), start);
        if (pressed.isEmpty()) {
            // Mode 2, the row's burning state, is shown without any key press.
            w.form->ShowHeaterMode(2);
        } else {
            // Space clicks the focused push button, which triggers the enabling changes.
            QTest::keyClick(start, Qt::Key_Space);
        }
        // The focus may move only after queued events run, so the name is polled.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), focus);
    }

    // Each row gives the page that must be current for the control to be shown.
    void focusIsVisible_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::newRow("tab bar") << 1 << "qt_tabwidget_tabbar";
        QTest::newRow("button") << 1 << "Button16";
        QTest::newRow("setting edit") << 1 << "Edit1";
        QTest::newRow("summary") << 5 << "Memo1";
        QTest::newRow("save picture") << 5 << "Image2";
        QTest::newRow("panel button") << 0 << "Button12";
    }

    // The control looks different with the focus than without it, under the theme.
    void focusIsVisible()
    {
        QFETCH(int, tab);
        QFETCH(QString, name);
        auto *control = w.form->findChild<QWidget *>(name);
        QVERIFY(control);
        showOn(w.control<QTabWidget>("PageControl1")->widget(tab), control);
        // Grabbing renders the control as it looks with the focus.
        const QImage focused = control->grab().toImage();
        // The focus is cleared and the polling waits until it is really gone before the second
        // grab.
        control->clearFocus();
        QTRY_VERIFY(!control->hasFocus());
        const QImage unfocused = control->grab().toImage();
        // Any pixel difference between the two images passes.
        QVERIFY2(focused != unfocused, qPrintable(name));
    }

    // An empty value column means the value is not checked; a name with a slash is a child found
    // under the named control.
    void accessibleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessibleName");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("value");
        // The object name also names the row; the texts are decoded from UTF-8 because they hold
        // Cyrillic.
        const auto row = [](const char *object, const char *heard, QAccessible::Role role,
                            const char *value = "") {
            QTest::newRow(object) << QString::fromUtf8(object) << QString::fromUtf8(heard)
                                  << int(role) << QString::fromUtf8(value);
        };
        row("Edit1", "ГОРИВО, РЕЖИМ ПАЛЕНЕ", QAccessible::SpinBox, "70");
        row("Edit4", "ГОРИВО, РЕЖИМ ГОРЕНЕ 1", QAccessible::SpinBox, "70");
        row("Edit7", "ТУРБИНА, РЕЖИМ ПАЛЕНЕ", QAccessible::SpinBox, "5");
        row("Edit6", "ТУРБИНА, РЕЖИМ ГОРЕНЕ 2", QAccessible::SpinBox, "5");
        row("Edit2", "ОПЦИИ, ВРЕМЕ на РАБОТА", QAccessible::SpinBox, "60");
        row("UpDown1/left", "по-малко", QAccessible::Button);
        row("UpDown1/right", "повече", QAccessible::Button);
        row("Button1", "ПЕЧКА, СТАРТ", QAccessible::Button);
        row("Button3", "СВЕЩ, Включи", QAccessible::Button);
        row("Button4", "СВЕЩ, Изключи", QAccessible::Button);
        row("Button15", "ГОРИВНА ПОМПА, Изключи", QAccessible::Button);
        row("Button13", "ВЕНТИЛАТОР КУПЕ, Включи", QAccessible::Button);
        row("Button11", "Запис на Настройките в Печката", QAccessible::Button);
        row("ProgressBar1", "СВЕЩ, включено", QAccessible::ProgressBar, "0");
        row("ProgressBar5", "ТУРБИНА, включено", QAccessible::ProgressBar, "0");
        row("Image1", "пламък", QAccessible::Graphic);
        row("Image2", "ЗАПИШИ", QAccessible::Button);
        row("Memo1", "обобщение на настройките", QAccessible::EditableText);
        row("LabelPechka", "ПЕЧКА ИЗКЛЮЧЕНА", QAccessible::StaticText);
    }

    void accessibleNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, accessibleName);
        QFETCH(int, role);
        QFETCH(QString, value);
        // The first part is searched anywhere under the form, the last part only under that
        // object.
        const QStringList path = name.split(u'/');
        QObject *object = w.form->findChild<QObject *>(path.first());
        if (path.size() > 1) {
            object = object->findChild<QObject *>(path.last());
        }
        QVERIFY(object);
        QAccessibleInterface *face = accessibleOf(object);
        QCOMPARE(face->text(QAccessible::Name), accessibleName);
        // The role is compared as an int because the column was stored as int.
        QCOMPARE(int(face->role()), role);
        if (!value.isEmpty()) {
            QCOMPARE(face->text(QAccessible::Value), value);
        }
    }

    // The spin box's value follows a key step; the save picture's press action saves.
    void accessibleValueAndAction()
    {
        showOn(w.control("ГОРИВО"), w.control<QLineEdit>("Edit1"));
        QAccessibleInterface *edit = accessibleOf(w.control<QLineEdit>("Edit1"));
        QAccessibleValueInterface *value = edit->valueInterface();
        QVERIFY(value);
        // The spin box range is 10 to 100.
        QCOMPARE(value->minimumValue().toInt(), 10);
        QCOMPARE(value->maximumValue().toInt(), 100);
        // No link is made, so the step stays in the control: 70 becomes 69.
        pressKey(w.control<QLineEdit>("Edit1"), Qt::Key_Left);
        QCOMPARE(value->currentValue().toInt(), 69);
        QCOMPARE(edit->text(QAccessible::Value), QStringLiteral("69"));

        int asked = 0;
        // The first hook only counts; the empty path and the empty error hook are not used by the
        // checks.
        w.form->setSaveHooksForTest(
            [&] {
                ++asked;
                return QString();
            },
            {});
        QAccessibleActionInterface *press =
            accessibleOf(w.control<Picture>("Image2"))->actionInterface();
        QVERIFY(press);
        // The picture offers exactly one action, press, and doing it asks for a file once.
        QCOMPARE(press->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        press->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(asked, 1);
    }

    // Nothing the operator can reach is nameless.
    void everyControlHasAName()
    {
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        auto *pages = w.control<QTabWidget>("PageControl1");
        // Each page is made current in turn so its controls become visible and are checked.
        for (int tab = 0; tab < pages->count(); ++tab) {
            pages->setCurrentIndex(tab);
            for (QWidget *widget : w.form->findChildren<QWidget *>()) {
                // A widget counts when it is visible and either takes the focus or is a button or
                // a progress bar, which count even without a focus policy.
                const bool reachable =
                    widget->isVisible() && (widget->focusPolicy() != Qt::NoFocus ||
                                            qobject_cast<QAbstractButton *>(widget) ||
                                            qobject_cast<QProgressBar *>(widget));
                if (!reachable) {
                    continue;
                }
                // The message names the widget and its parent so a nameless control can be found.
                QVERIFY2(!accessibleOf(widget)->text(QAccessible::Name).isEmpty(),
                         qPrintable(widget->objectName() + QStringLiteral(" of ") +
                                    widget->parentWidget()->objectName()));
            }
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot, with init before and cleanup
// after each row.
QTEST_MAIN(TestKeyboardAccess)
#include "tst_keyboard_access.moc"
