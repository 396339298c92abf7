#include "port_diagnosis.h"
#include "pseudo_terminal.h"
#include "startup_fixture.h"
#include "user_settings.h"
#include "window_language.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStatusBar>
#include <QTest>
#include <QTranslator>

// What the window says of its port: the status bar names the port and device in use, and the
// error dialogs, when a port does not open, show the port diagnosis under the fixed text.
class TestPortErrors : public QObject
{
    Q_OBJECT

private:
    StartupFixture w;
    // The ports need not answer: they only have to open, or be held.
    std::vector<std::unique_ptr<PseudoTerminal>> m_ports;

    QString addPort(int number)
    {
        m_ports.push_back(std::make_unique<PseudoTerminal>());
        const bool opened = m_ports.back()->open();
        UserSettings::saveDevice(number, m_ports.back()->slavePath());
        return opened ? m_ports.back()->slavePath() : QString();
    }

    // A port held by this process, as a second instance of the tool would hold it.
    static QString heldMessage(const QString &device)
    {
        return QStringLiteral("%1 е зает от %2 (PID %3).")
            .arg(device, QCoreApplication::applicationName().left(15))
            .arg(QCoreApplication::applicationPid());
    }

    // The notes of the error dialogs that came up, by dialog class; onDialog runs for every
    // dialog before it is answered.
    QMap<QString, QString> m_notes;
    std::function<void(QDialog *)> onDialog;

    // Starts the program's windows as main() does and answers every dialog.
    QStringList start(const QString &requested = QString())
    {
        w.makeWindows();
        w.form->setRequestedPort(requested);
        DialogAnswerer answerer;
        watchNotes(answerer);
        w.form->show();
        return answerer.shown;
    }

    QString bar() const { return w.control<QLabel>("LabelPort")->text(); }

    // %1 and %2 of a text become the devices of COM1 and COM2, either of which may be missing.
    static QString withDevices(QString text, const QString &com1, const QString &com2)
    {
        return text.replace(QStringLiteral("%1"), com1).replace(QStringLiteral("%2"), com2);
    }

    void watchNotes(DialogAnswerer &answerer)
    {
        answerer.onShown = [this](QDialog *dialog) {
            if (dialog == w.form3.get()) {
                m_notes.insert(QStringLiteral("TForm3"),
                               findControl<QLabel>(*w.form3, "HintLabel")->text());
            } else if (dialog == w.form4.get()) {
                m_notes.insert(QStringLiteral("TForm4"),
                               findControl<QLabel>(*w.form4, "HintLabel")->text());
            }
            if (onDialog) {
                onDialog(dialog);
            }
        };
    }

private slots:
    void initTestCase() { StartupFixture::ignoreSystemPorts(); }
    void init() { QVERIFY(w.freshSettings()); }

    void cleanup()
    {
        // Back to no translation at all, as the other tests expect Qt's own texts in English.
        for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        onDialog = nullptr;
        m_notes.clear();
        w.closeWindows();
        m_ports.clear();
    }

    // No port opened at start: of the devices refused, the note tells the one that helps
    // most (held by a program beats not there at all), with the system's words and the fix.
    void noPortFoundTellsTheMostUsefulRefusal()
    {
        UserSettings::saveDevice(1, QStringLiteral("/dev/calvento-unplugged"));
        const QString taken = addPort(2);
        QSerialPort other;
        other.setPortName(taken);
        QVERIFY(other.open(QIODevice::ReadWrite));
        w.makeWindows();
        DialogAnswerer answerer;
        watchNotes(answerer);
        w.form->show();

        QCOMPARE(answerer.shown, QStringList{"TForm3"});
        const QStringList note = m_notes.value(QStringLiteral("TForm3")).split(u'\n');
        QCOMPARE(note, (QStringList{heldMessage(taken),
                                    "Системата: Permission error while locking the device",
                                    "Затворете " + QCoreApplication::applicationName().left(15) +
                                        " и опитайте отново."}));
    }

    void noPortFoundTellsAMissingDevice()
    {
        UserSettings::saveDevice(4, QStringLiteral("/dev/calvento-unplugged"));
        w.makeWindows();
        DialogAnswerer answerer;
        watchNotes(answerer);
        w.form->show();
        QCOMPARE(answerer.shown, QStringList{"TForm3"});
        QCOMPARE(m_notes.value(QStringLiteral("TForm3")),
                 QStringLiteral("/dev/calvento-unplugged липсва: няма такова устройство.\n"
                                "Системата: No such file or directory\n"
                                "Проверете дали адаптерът е включен."));
    }

    // The bar names the port in use and its device; when the remembered port was passed over
    // it says which and why, and so does the log, in the system's words.
    void statusBarTellsThePortInUse_data()
    {
        QTest::addColumn<QString>("remembered"); // the Port value, empty for none
        QTest::addColumn<bool>("com1Held");      // another program holds COM1's device
        QTest::addColumn<QString>("expected");   // %1 and %2: the devices of COM1 and COM2
        QTest::addColumn<QString>("logged");     // the warning, empty for none
        QTest::newRow("remembered port") << "COM2" << false << "COM2 · %2"
                                         << "";
        QTest::newRow("nothing remembered") << "" << false << "COM1 · %1"
                                            << "";
        QTest::newRow("remembered port held")
            << "COM1" << true << "COM2 · %2 — взет вместо запомнения COM1 (зает)"
            << "the remembered port COM1 is not among the ports that open (%1: Permission error "
               "while locking the device); COM2 (%2) is used instead";
        QTest::newRow("remembered port without a device")
            << "com7" << false << "COM1 · %1 — взет вместо запомнения COM7 (липсва)"
            << "the remembered port COM7 is not among the ports that open (no device in the port "
               "table); COM1 (%1) is used instead";
    }

    void statusBarTellsThePortInUse()
    {
        QFETCH(QString, remembered);
        QFETCH(bool, com1Held);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        const QString com1 = addPort(1);
        const QString com2 = addPort(2);
        if (!remembered.isEmpty()) {
            QVERIFY(UserSettings::savePort(remembered));
        }
        QSerialPort other;
        other.setPortName(com1);
        QVERIFY(!com1Held || other.open(QIODevice::ReadWrite));
        if (!logged.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg, qPrintable(withDevices(logged, com1, com2)));
        }
        QCOMPARE(start(), QStringList());
        QVERIFY(w.form->PortOpen());
        QCOMPARE(bar(), withDevices(expected, com1, com2));
        const QString tip = w.control<QLabel>("LabelPort")->toolTip();
        if (com1Held) {
            // The tooltip adds the whole diagnosis of the port passed over, with its fix.
            QVERIFY2(tip.startsWith(bar() + u'\n' + heldMessage(com1) + u'\n'), qPrintable(tip));
        } else if (logged.isEmpty()) {
            QCOMPARE(tip, bar());
        }
    }

    void statusBarSpeaksEnglish()
    {
        QCOMPARE(installWindowLanguage(*qApp, QStringLiteral("en")), QStringLiteral("en"));
        const QString com1 = addPort(1);
        const QString com2 = addPort(2);
        QVERIFY(UserSettings::savePort(QStringLiteral("COM1")));
        QSerialPort other;
        other.setPortName(com1);
        QVERIFY(other.open(QIODevice::ReadWrite));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the remembered port COM1"));
        QCOMPARE(start(), QStringList());
        QCOMPARE(
            bar(),
            QStringLiteral("COM2 · %1 — taken instead of the remembered COM1 (in use)").arg(com2));
        other.close();
        w.closeWindows();
        UserSettings::saveDevice(3, QStringLiteral("/dev/calvento-unplugged"));
        QCOMPARE(start(QStringLiteral("COM3")), QStringList{"TForm4"});
        QCOMPARE(bar(), QStringLiteral("COM3 · /dev/calvento-unplugged — did not open (missing)"));
        QVERIFY2(m_notes.value(QStringLiteral("TForm4"))
                     .endsWith(QStringLiteral("Check that the adapter is plugged in.")),
                 qPrintable(m_notes.value(QStringLiteral("TForm4"))));
    }

    // A by-id name is long: the bar keeps its stem and its distinctive end, the tooltip has
    // it whole.
    void longDevicePathIsElidedInTheMiddle()
    {
        QTemporaryDir links;
        QVERIFY(links.isValid());
        QVERIFY(QDir(links.path()).mkpath(QStringLiteral("serial/by-id")));
        const QString byId = links.filePath(
            QStringLiteral("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
        m_ports.push_back(std::make_unique<PseudoTerminal>());
        QVERIFY(m_ports.back()->open());
        QVERIFY(QFile::link(m_ports.back()->slavePath(), byId));
        UserSettings::saveDevice(1, byId);
        QCOMPARE(start(), QStringList());
        QVERIFY(w.form->PortOpen());
        const QString shown = bar();
        QCOMPARE(w.control<QLabel>("LabelPort")->toolTip(), QStringLiteral("COM1 · ") + byId);
        QVERIFY2(shown.startsWith(QStringLiteral("COM1 · ") + byId.left(8)), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("-port0")), qPrintable(shown));
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(QFontMetrics(w.control<QLabel>("LabelPort")->font()).horizontalAdvance(shown) <=
                w.control<QLabel>("LabelPort")->contentsRect().width());
    }

    // No device to try at all: the dialog and the bar say so, and how to add one.
    void noDeviceAtAll()
    {
        QCOMPARE(start(), QStringList{"TForm3"});
        QCOMPARE(bar(), QStringLiteral("Няма порт"));
        QCOMPARE(m_notes.value(QStringLiteral("TForm3")),
                 QStringLiteral("Системата не съобщава за серийно устройство, а в [Devices] няма "
                                "записано.\nВключете адаптера или запишете устройството в групата "
                                "[Devices] на %1 (например COM1=/dev/ttyUSB0).")
                     .arg(UserSettings::location()));
    }

    // --port naming a port that is not among those that open: Form4 tells why, as it does for
    // the remembered port, and the bar names the port asked for.
    void requestedPortThatDidNotOpen_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("why"); // the kind, as the bar says it
        QTest::newRow("held by another program") << "COM3"
                                                 << "зает";
        QTest::newRow("device gone") << "COM4"
                                     << "липсва";
        QTest::newRow("no device for the number") << "COM9"
                                                  << "липсва";
    }

    void requestedPortThatDidNotOpen()
    {
        QFETCH(QString, requested);
        QFETCH(QString, why);
        addPort(1);
        const QString held = addPort(3);
        QSerialPort other;
        other.setPortName(held);
        QVERIFY(other.open(QIODevice::ReadWrite));
        const QString gone = QStringLiteral("/dev/calvento-unplugged");
        UserSettings::saveDevice(4, gone);
        const QMap<QString, QString> devices = {{"COM3", held}, {"COM4", gone}};
        const QMap<QString, QString> notes = {
            {"COM3", heldMessage(held) +
                         "\nСистемата: Permission error while locking the device\n"
                         "Затворете " +
                         QCoreApplication::applicationName().left(15) + " и опитайте отново."},
            {"COM4", gone + " липсва: няма такова устройство.\nСистемата: No such file or "
                            "directory\nПроверете дали адаптерът е включен."},
            {"COM9", diagnoseUnmappedPort(QStringLiteral("COM9"), UserSettings::location()).text()},
        };
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("--port " + requested + ": not among the ports that open"));
        QCOMPARE(start(requested), QStringList{"TForm4"});
        QVERIFY(!w.form->PortOpen());
        QCOMPARE(m_notes.value(QStringLiteral("TForm4")), notes.value(requested));
        const QString port =
            devices.contains(requested) ? requested + " · " + devices.value(requested) : requested;
        QCOMPARE(bar(), port + " — не се отвори (" + why + ")");
    }

    // A port chosen in the configuration that another program took since: Form4 names it.
    // Today's fault was a group hint for every refusal Qt calls a permission error.
    void portThatDidNotOpenNamesItsHolder()
    {
        addPort(6);
        const QString taken = addPort(8);
        w.makeWindows();
        w.form->show();
        QSerialPort other;
        other.setPortName(taken);
        QVERIFY(other.open(QIODevice::ReadWrite));
        DialogAnswerer answerer;
        watchNotes(answerer);
        onDialog = [this](QDialog *dialog) {
            if (dialog == w.form2.get()) {
                w.portBox()->setCurrentText(QStringLiteral("COM8"));
            }
        };
        w.form->Config1Click();
        QCOMPARE(answerer.shown, (QStringList{"TForm2", "TForm4"}));
        const QString note = m_notes.value(QStringLiteral("TForm4"));
        QVERIFY2(note.startsWith(heldMessage(taken) + u'\n'), qPrintable(note));
        QVERIFY(!note.contains(QStringLiteral("usermod")));
        QCOMPARE(bar(), "COM8 · " + taken + " — не се отвори (зает)");
    }
};

QTEST_MAIN(TestPortErrors)
#include "tst_port_errors.moc"
