/*
 * Tests the program's ports from probing to shutdown by building its windows through a shared
 * fixture, mapping virtual heaters to COM numbers in the settings, and checking the main form's
 * port state, timers, labels and the stored configuration file. Each test gets a fresh settings
 * folder in init, and cleanup closes the windows before it destroys the heaters. A DialogAnswerer
 * is created before the call that brings up dialogs, and it records the dialog classes shown, in
 * order. The later tests close the window from inside nested event loops or by signals, and the
 * last one runs the built program as a child process with its own configuration folder.
 */
#include "close_on_signal.h"
#include "heater_commands.h"
#include "port_unit.h"
#include "startup_fixture.h"
#include "user_settings.h"
#include "virtual_heater.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSerialPort>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <csignal>

// Ports, start-up and shutdown: the program as a whole.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    StartupFixture w;
    // Holding unique_ptr elements keeps the references returned by addHeater valid while later
    // heaters are pushed.
    std::vector<std::unique_ptr<VirtualHeater>> m_heaters;

    QString configFile() const { return w.configFile(); }

    // Opening WriteOnly truncates the file, so the test sets its exact bytes, malformed ones
    // included, and any Devices entries stored before are lost. A failed QVERIFY only returns from
    // this helper, and the calling test goes on.
    void writeConfig(const QByteArray &text)
    {
        QFile file(configFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // A missing or unreadable file reads as empty, which matches the empty config of the "no file"
    // row.
    QByteArray readConfig() const
    {
        QFile file(configFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The COM number is mapped only if the heater starts, so a failed start leaves the number
    // without a device. The heater is still returned, and it lives until cleanup.
    VirtualHeater &addHeater(int number)
    {
        m_heaters.push_back(std::make_unique<VirtualHeater>());
        VirtualHeater &heater = *m_heaters.back();
        if (heater.start()) {
            UserSettings::saveDevice(number, heater.devicePath());
        }
        return heater;
    }

private slots:
    void initTestCase() { StartupFixture::ignoreSystemPorts(); }

    // Every test gets a settings folder of its own.
    void init() { QVERIFY(w.freshSettings()); }

    // The windows go first, so the port is closed while its heater still exists.
    void cleanup()
    {
        w.closeWindows();
        m_heaters.clear();
    }

    // COM5 is held by another QSerialPort and COM7 has no device, so only COM3 and COM12 open.
    // They are listed by number: 3 before 12, although "COM12" sorts before "COM3" as text.
    void probeListsPortsThatOpenInOrder()
    {
        addHeater(12);
        addHeater(3);
        VirtualHeater &held = addHeater(5);
        QSerialPort other;
        other.setPortName(held.slavePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
        UserSettings::saveDevice(7, QStringLiteral("/dev/calvento-no-such-device"));
        w.makeWindows();
        w.form->FindPorts();
        QCOMPARE(w.portList(), (QStringList{"COM3", "COM12"}));
    }

    // "com12" in the file selects the list entry "COM12".
    void rememberedPortIsFoundIgnoringCase()
    {
        w.makeWindows();
        w.form->setPortListForTest({"COM3", "COM12"});
        writeConfig("[General]\nPort=com12\n");
        QVERIFY(w.form->LoadPortSetting());
        QCOMPARE(w.portBox()->currentText(), QStringLiteral("COM12"));
    }

    // Each row is a configuration that must not select a port. An empty array stands for no file
    // at all.
    void readingNeverWrites_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("no Port value") << QByteArray("[Devices]\nCOM40=/dev/null\n");
        QTest::newRow("empty Port") << QByteArray("[General]\nPort=\n");
        QTest::newRow("Port not in the list") << QByteArray("[General]\nPort=COM99\n");
        QTest::newRow("Port not a text") << QByteArray("[General]\nPort=COM3, COM12\n");
        QTest::newRow("Port a number")
            << QByteArray("[General]\nPort=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\f)\n");
        QTest::newRow("garbage") << QByteArray("\x01\x02[[[\n=\n\xff\xfe");
    }

    void readingNeverWrites()
    {
        QFETCH(QByteArray, config);
        // Writing nothing keeps the file absent, so the check below can prove that loading does
        // not create it.
        if (!config.isEmpty()) {
            writeConfig(config);
        }
        w.makeWindows();
        w.form->setPortListForTest({"COM3", "COM12"});
        // On every row the load fails, the selection stays on the first entry, and the file keeps
        // its exact bytes.
        QVERIFY(!w.form->LoadPortSetting());
        QCOMPARE(w.portBox()->currentIndex(), 0);
        QCOMPARE(QFile::exists(configFile()), !config.isEmpty());
        QCOMPARE(readConfig(), config);
    }

    void shutdownStoresTheSelectedPort()
    {
        w.makeWindows();
        w.form->setPortListForTest({"COM3", "COM12"});
        w.portBox()->setCurrentIndex(1);
        w.form->FormClose();
        // A key with no group is read from the [General] section of an INI file, where the port is
        // expected.
        QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value("Port").toString(),
                 QStringLiteral("COM12"));
    }

    // With nothing in the list, FormClose leaves the earlier Port value byte for byte.
    void shutdownWithEmptyListTouchesNothing()
    {
        writeConfig("[General]\nPort=COM4\n");
        w.makeWindows();
        w.form->setPortListForTest({});
        w.form->FormClose();
        QCOMPARE(readConfig(), QByteArray("[General]\nPort=COM4\n"));
    }

    void startWithRememberedPort()
    {
        addHeater(2);
        addHeater(9);
        writeConfig("[General]\nPort=COM9\n");
        // writeConfig has just truncated the file and dropped the Devices entries that addHeater
        // stored, so COM2 and COM9 are mapped again to heaters 0 and 1.
        for (const auto &[number, heater] : {std::pair{2, 0}, std::pair{9, 1}}) {
            UserSettings::saveDevice(number, m_heaters[std::size_t(heater)]->devicePath());
        }
        w.makeWindows();
        DialogAnswerer answerer;
        w.form->show();
        QVERIFY(answerer.shown.isEmpty());
        QCOMPARE(w.portBox()->currentText(), QStringLiteral("COM9"));
        QVERIFY(w.form->PortOpen());
        QVERIFY(w.control<QTimer>("Timer1")->isActive());
        QCOMPARE(w.control<QLabel>("LabelPechka")->text(), QStringLiteral("НЯМА ВРЪЗКА С ПЕЧКАТА"));
        QCOMPARE(w.form->rollbackValue(0), 70);
        QCOMPARE(w.control<QLabel>("Label17")->text(), QStringLiteral("1.43 Hz"));
        // The first tick links by itself.
        QTRY_VERIFY_WITH_TIMEOUT(w.form->isConnected(), 5000);
        // Only the remembered COM9 got traffic, and the COM2 heater received nothing.
        QVERIFY(m_heaters[1]->receivedCommands().contains(cmdGetMode));
        QVERIFY(m_heaters[0]->received().isEmpty());
    }

    // No device is mapped at all, so the start shows TForm3. Nothing is open to poll, and closing
    // stores no port and writes no file.
    void startWithoutAnyPort()
    {
        w.makeWindows();
        DialogAnswerer answerer;
        w.form->show();
        QCOMPARE(answerer.shown, QStringList{"TForm3"});
        QVERIFY(!w.form->PortOpen());
        QVERIFY(!w.control<QTimer>("Timer1")->isActive());
        QCOMPARE(w.control<QLabel>("LabelPechka")->text(), QStringLiteral("ПЕЧКА ИЗКЛЮЧЕНА"));
        w.form->close();
        QVERIFY(!QFile::exists(configFile()));
    }

    void configurationReopensTheSamePort()
    {
        VirtualHeater &heater = addHeater(6);
        w.makeWindows();
        w.form->show();
        QVERIFY(w.form->PortOpen());
        // The link flag is set by hand to check that it survives the configuration's close and
        // reopen.
        w.form->setConnectedForTest(true);
        DialogAnswerer answerer;
        QElapsedTimer clock;
        clock.start();
        w.form->Config1Click();
        QCOMPARE(answerer.shown, QStringList{"TForm2"});
        // Config1Click takes at least 500 ms between closing and reopening the port.
        QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(w.form->PortOpen());
        QVERIFY(w.control<QTimer>("Timer1")->isActive());
        QVERIFY(w.form->isConnected());
        QVERIFY(w.form->ExecuteCommand(cmdGetMode, 0));
        QCOMPARE(heater.receivedCommands().last(), int(cmdGetMode));
    }

    void configurationWithAPortThatFails()
    {
        addHeater(6);
        VirtualHeater &taken = addHeater(8);
        w.makeWindows();
        w.form->show();
        // COM8 is taken only after the window is shown, so the start-up probe still listed it
        // among the ports that open.
        QSerialPort other;
        other.setPortName(taken.slavePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
        DialogAnswerer answerer;
        answerer.onShown = [this](QDialog *dialog) {
            if (dialog == w.form2.get()) {
                w.portBox()->setCurrentText(QStringLiteral("COM8"));
            }
        };
        w.form->Config1Click();
        QCOMPARE(answerer.shown, (QStringList{"TForm2", "TForm4"}));
        QVERIFY(!w.form->PortOpen());
        QCOMPARE(w.control<QLabel>("LabelPechka")->text(), QStringLiteral("НЯМА ВРЪЗКА С ПЕЧКАТА"));
        QVERIFY(w.control<QTimer>("Timer1")->isActive());
        // The poll timer keeps running after the failed reopen, but a tick sends nothing to the
        // held device.
        w.form->Timer1Timer();
        QVERIFY(taken.received().isEmpty());
    }

    // The operator picks another port in the configuration: the dialog shows its device at
    // once, the window opens it when the dialog closes and stores it when it closes.
    void configurationOpensThePortChosen()
    {
        VirtualHeater &first = addHeater(6);
        VirtualHeater &chosen = addHeater(8);
        w.makeWindows();
        w.form->show();
        QVERIFY(w.form->PortOpen());
        DialogAnswerer answerer;
        QString deviceShown;
        answerer.onShown = [&](QDialog *dialog) {
            if (dialog == w.form2.get()) {
                w.portBox()->setCurrentText(QStringLiteral("COM8"));
                const QLabel *device = findControl<QLabel>(*w.form2, "DeviceLabel");
                // The tooltip, when set, carries the whole device path, because the label text may
                // be shortened.
                deviceShown = device->toolTip().isEmpty() ? device->text() : device->toolTip();
            }
        };
        w.form->Config1Click();
        QCOMPARE(answerer.shown, QStringList{"TForm2"});
        QVERIFY2(deviceShown.startsWith(chosen.devicePath()), qPrintable(deviceShown));
        QVERIFY(w.form->PortOpen());
        // The log is cleared so that only traffic sent after the switch to COM8 counts.
        first.clearLog();
        QVERIFY(w.form->ExecuteCommand(cmdGetMode, 0));
        QCOMPARE(chosen.receivedCommands().last(), int(cmdGetMode));
        QVERIFY(first.received().isEmpty());
        w.form->close();
        QCOMPARE(UserSettings::port(), std::optional<QString>(QStringLiteral("COM8")));
    }

    // Closing the window inside a waiting exchange ends it without a further send.
    void closeDuringAWait()
    {
        VirtualHeater &heater = addHeater(6);
        w.makeWindows();
        w.form->show();
        // A silent heater leaves the exchange started by Timer1Timer waiting, and the window
        // closes 100 ms into that wait.
        heater.setSilent(true);
        QTimer::singleShot(100, w.form.get(), [this] { w.form->close(); });
        w.form->Timer1Timer();
        // The 400 ms wait gives a retry time to go out. Exactly one frame means the close stopped
        // the exchange.
        QTest::qWait(400);
        QCOMPARE(heater.received().size(), 1);
        QVERIFY(!w.form->PortOpen());
        QVERIFY(!w.control<QTimer>("Timer1")->isActive() &&
                !w.control<QTimer>("Timer3")->isActive());
        QVERIFY(!w.form->exchange().CommandBusy());
        QVERIFY(!findControl<QTimer>(w.form->exchange(), "Timer2")->isActive());
        QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value("Port").toString(),
                 QStringLiteral("COM6"));
    }

    // The remembered port was there when the ports were probed but will not open now (taken
    // by another program in between): the error comes before the main window, which then
    // shows no link and does not poll.
    void rememberedPortFailsToOpen()
    {
        VirtualHeater &heater = addHeater(4);
        QVERIFY(UserSettings::savePort(QStringLiteral("COM4")));
        w.makeWindows();
        QSerialPort other;
        // Selected once probed: taken right then.
        connect(w.portBox(), &QComboBox::currentIndexChanged, this, [&](int index) {
            if (index >= 0 && !other.isOpen()) {
                other.setPortName(heater.slavePath());
                QVERIFY(other.open(QIODevice::ReadWrite));
            }
        });
        DialogAnswerer answerer;
        // The flag starts true, so the check below fails if no dialog ever calls onShown.
        bool windowShownBeforeError = true;
        // The window is drawn once its native window is shown, after its show event has run.
        answerer.onShown = [&](QDialog *) {
            windowShownBeforeError = w.form->windowHandle() && w.form->windowHandle()->isVisible();
        };
        w.form->show();
        QCOMPARE(answerer.shown, QStringList{"TForm4"});
        QVERIFY(!windowShownBeforeError);
        QVERIFY(!w.form->PortOpen());
        QVERIFY(!w.control<QTimer>("Timer1")->isActive());
        QCOMPARE(w.control<QLabel>("LabelPechka")->text(), QStringLiteral("НЯМА ВРЪЗКА С ПЕЧКАТА"));
        QVERIFY(heater.received().isEmpty());
    }

    // However deep in nested waits the window is closed, by its close button or by a signal,
    // the program ends: nothing reopens the port or restarts a timer, no frame goes out
    // after the close, and the port is stored.
    void closingFromNestedWaitsEndsTheProgram_data()
    {
        QTest::addColumn<QString>("waitingIn");
        QTest::addColumn<int>("signalNumber"); // 0: the window is closed directly
        QTest::newRow("configuration pause, closed") << "pause" << 0;
        QTest::newRow("configuration pause, SIGTERM") << "pause" << SIGTERM;
        QTest::newRow("configuration dialog, SIGHUP") << "dialog" << SIGHUP;
        QTest::newRow("save dialog in a waiting exchange, SIGTERM") << "save" << SIGTERM;
        QTest::newRow("error dialog of a failed reopen, closed") << "reopen error" << 0;
        QTest::newRow("error dialog of a failed reopen, SIGTERM") << "reopen error" << SIGTERM;
    }

    void closingFromNestedWaitsEndsTheProgram()
    {
        QFETCH(QString, waitingIn);
        QFETCH(int, signalNumber);
        const bool reopenError = waitingIn == QLatin1String("reopen error");
        VirtualHeater &heater = addHeater(6);
        VirtualHeater *taken = reopenError ? &addHeater(8) : nullptr;
        w.makeWindows();
        CloseOnSignal closeOnSignal(*w.form);
        w.form->show();
        QVERIFY(w.form->PortOpen());
        QCoreApplication::processEvents(); // nothing left over from earlier rows

        // A value of zero means closeNow never ran, which is checked after the loop.
        qint64 closedAtUs = 0;
        QElapsedTimer sinceClose;
        const auto closeNow = [&] {
            closedAtUs = VirtualHeater::nowUs();
            sinceClose.start();
            if (signalNumber == 0) {
                w.form->close();
            } else {
                ::raise(signalNumber);
            }
        };
        std::unique_ptr<DialogAnswerer> answerer;
        QSerialPort other;
        // A value of -1 means no timer does the close: the TForm4 callback does it.
        int closeAfterMs = 200;
        if (reopenError) {
            // COM8, chosen in the configuration, was taken since the search: its reopen fails,
            // and the window closes while the error dialog waits for its OK.
            other.setPortName(taken->slavePath());
            QVERIFY(other.open(QIODevice::ReadWrite));
            answerer = std::make_unique<DialogAnswerer>();
            // TForm4 is left waiting, so the close happens inside that dialog's own event loop.
            answerer->leaveOpen = QStringLiteral("TForm4");
            answerer->onShown = [&](QDialog *dialog) {
                if (dialog == w.form2.get()) {
                    w.portBox()->setCurrentText(QStringLiteral("COM8"));
                } else if (dialog == w.form4.get()) {
                    closeNow();
                }
            };
            // The configuration starts from the event loop, so QApplication::exec below is already
            // running when its dialogs and pauses nest inside it.
            closeAfterMs = -1;
            QTimer::singleShot(0, w.form.get(), [this] { w.form->Config1Click(); });
        } else if (waitingIn == QLatin1String("pause")) {
            answerer = std::make_unique<DialogAnswerer>(); // OK at once, then the pauses
            closeAfterMs = 250;
            QTimer::singleShot(0, w.form.get(), [this] { w.form->Config1Click(); });
        } else if (waitingIn == QLatin1String("dialog")) {
            QTimer::singleShot(0, w.form.get(), [this] { w.form->Config1Click(); });
        } else {
            // The heater is silent: when the save dialog closes, the exchange under it has
            // timed out and would send again.
            heater.setSilent(true);
            // By 450 ms the save dialog, opened at 50 ms, is waiting on top of the unanswered
            // exchange started at 0 ms.
            closeAfterMs = 450;
            QTimer::singleShot(0, w.form.get(), [this] { w.form->ExecuteCommand(cmdGetMode, 0); });
            QTimer::singleShot(50, w.form.get(), [this] { w.form->Image2Click(); });
        }
        if (closeAfterMs >= 0) {
            QTimer::singleShot(closeAfterMs, w.form.get(), closeNow);
        }
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // A hang ends the loop with 99, and the check on exec then fails instead of blocking the
        // test run.
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(5000);

        QCOMPARE(QApplication::exec(), 0);
        qInfo("from the close to the end of the event loop: %lld ms", sinceClose.elapsed());
        QVERIFY(closedAtUs != 0);
        QVERIFY(!w.form->isVisible());
        QVERIFY(!w.form->PortOpen());
        QVERIFY(!w.control<QTimer>("Timer1")->isActive());
        QVERIFY(!findControl<QTimer>(w.form->exchange(), "Timer2")->isActive());
        QVERIFY(!w.form->exchange().CommandBusy());
        // Frames are stamped on the same clock as closedAtUs, so any frame at or after the close
        // fails.
        for (const HeaterRecord &record : heater.received()) {
            QVERIFY2(record.atUs < closedAtUs, "a frame was sent after the close");
        }
        // The port stored is the one selected, opened or not.
        QCOMPARE(
            UserSettings::port(),
            std::optional<QString>(reopenError ? QStringLiteral("COM8") : QStringLiteral("COM6")));
    }

    // The real program, offscreen, with a private configuration folder whose Devices entry
    // points at a virtual heater: it links by itself, polls, and on SIGTERM stores the port
    // and exits with status 0.
    void endToEnd_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP: the terminal went away") << SIGHUP;
    }

    void endToEnd()
    {
        QFETCH(int, signalNumber);
        VirtualHeater &heater = addHeater(1);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child's settings then resolve to the fixture's folder, where addHeater mapped COM1.
        env.insert("XDG_CONFIG_HOME", w.config->path());
        // The offscreen platform lets the program run without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(CALVENTO_BINARY_DIR "/bin/calvento"));
        QVERIFY(tool.waitForStarted());
        // Two GetMode commands show repeated polling, not just the first link.
        QTRY_VERIFY_WITH_TIMEOUT(heater.receivedCommands().count(cmdGetMode) >= 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(heater.receivedCommands().contains(cmdGetVoltage), 5000);
        ::kill(pid_t(tool.processId()), signalNumber);
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value("Port").toString(),
                 QStringLiteral("COM1"));
        // Every byte the heater received during the run must be a known heater command.
        for (int code : heater.receivedCommands()) {
            QVERIFY(isHeaterCommand(std::uint8_t(code)));
        }
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
