#include "pseudo_terminal.h"
#include "startup_fixture.h"
#include "user_settings.h"

#include <QLabel>
#include <QSerialPort>
#include <QTest>

// What the error dialogs say when a port does not open: the window asks the port diagnosis
// and shows its note under the fixed text.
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

    void watchNotes(DialogAnswerer &answerer)
    {
        answerer.onShown = [this](QDialog *dialog) {
            if (dialog == w.form3.get()) {
                m_notes.insert(QStringLiteral("TForm3"), w.form3->HintLabel->text());
            } else if (dialog == w.form4.get()) {
                m_notes.insert(QStringLiteral("TForm4"), w.form4->HintLabel->text());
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
                w.form2->ComboBox1->setCurrentText(QStringLiteral("COM8"));
            }
        };
        w.form->Config1Click();
        QCOMPARE(answerer.shown, (QStringList{"TForm2", "TForm4"}));
        const QString note = m_notes.value(QStringLiteral("TForm4"));
        QVERIFY2(note.startsWith(heldMessage(taken) + u'\n'), qPrintable(note));
        QVERIFY(!note.contains(QStringLiteral("usermod")));
    }
};

QTEST_MAIN(TestPortErrors)
#include "tst_port_errors.moc"
