#include "heater_commands.h"
#include "port_table.h"
#include "port_unit.h"
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"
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
#include <csignal>

namespace {

// Accepts the next modal dialog as soon as it is up, and tells which one it was.
class DialogAnswerer : public QObject
{
public:
    QStringList shown;

    DialogAnswerer()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown.append(dialog->metaObject()->className());
                if (onShown) {
                    onShown(dialog);
                }
                dialog->accept();
            }
        });
        m_timer.start();
    }

    std::function<void(QDialog *)> onShown;

private:
    QTimer m_timer;
};

} // namespace

// Ports, start-up and shutdown: the program as a whole.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
    std::unique_ptr<TForm4> m_form4;
    std::vector<std::unique_ptr<VirtualHeater>> m_heaters;

    QString configFile() const { return m_config->filePath(QStringLiteral("Calvento.conf")); }

    void writeConfig(const QByteArray &text)
    {
        QFile file(configFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray readConfig() const
    {
        QFile file(configFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    VirtualHeater &addHeater(int number)
    {
        m_heaters.push_back(std::make_unique<VirtualHeater>());
        VirtualHeater &heater = *m_heaters.back();
        if (heater.start()) {
            UserSettings::saveDevice(number, heater.devicePath());
        }
        return heater;
    }

    void makeWindows()
    {
        m_form = std::make_unique<TForm1>();
        m_form2 = std::make_unique<TForm2>(m_form.get());
        m_form3 = std::make_unique<TForm3>(m_form.get());
        m_form4 = std::make_unique<TForm4>();
        m_form->AttachDialogs(m_form2.get(), m_form3.get(), m_form4.get());
    }

    QStringList portList() const
    {
        QStringList entries;
        for (int i = 0; i < m_form2->ComboBox1->count(); ++i) {
            entries.append(m_form2->ComboBox1->itemText(i));
        }
        return entries;
    }

private slots:
    void initTestCase()
    {
        // The machine's own serial ports stay out of the way: only Devices entries count.
        PortTable::setSystemPortsProvider([] { return QList<QSerialPortInfo>(); });
    }

    // Every test gets a settings folder of its own.
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config->path());
    }

    void cleanup()
    {
        if (m_form) {
            m_form->close();
        }
        m_form4.reset();
        m_form3.reset();
        m_form2.reset();
        m_form.reset();
        m_heaters.clear();
    }

    void probeListsPortsThatOpenInOrder()
    {
        addHeater(12);
        addHeater(3);
        VirtualHeater &held = addHeater(5);
        QSerialPort other;
        other.setPortName(held.slavePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
        UserSettings::saveDevice(7, QStringLiteral("/dev/calvento-no-such-device"));
        makeWindows();
        m_form->FindPorts();
        QCOMPARE(portList(), (QStringList{"COM3", "COM12"}));
    }

    void rememberedPortIsFoundIgnoringCase()
    {
        makeWindows();
        m_form2->ComboBox1->addItems({"COM3", "COM12"});
        writeConfig("[General]\nPort=com12\n");
        QVERIFY(m_form->LoadPortSetting());
        QCOMPARE(m_form2->ComboBox1->currentText(), QStringLiteral("COM12"));
    }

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
        if (!config.isEmpty()) {
            writeConfig(config);
        }
        makeWindows();
        m_form2->ComboBox1->addItems({"COM3", "COM12"});
        QVERIFY(!m_form->LoadPortSetting());
        QCOMPARE(m_form2->ComboBox1->currentIndex(), 0);
        QCOMPARE(QFile::exists(configFile()), !config.isEmpty());
        QCOMPARE(readConfig(), config);
    }

    void shutdownStoresTheSelectedPort()
    {
        makeWindows();
        m_form2->ComboBox1->clear();
        m_form2->ComboBox1->addItems({"COM3", "COM12"});
        m_form2->ComboBox1->setCurrentIndex(1);
        m_form->FormClose();
        QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value("Port").toString(),
                 QStringLiteral("COM12"));
    }

    void shutdownWithEmptyListTouchesNothing()
    {
        writeConfig("[General]\nPort=COM4\n");
        makeWindows();
        m_form2->ComboBox1->clear();
        m_form->FormClose();
        QCOMPARE(readConfig(), QByteArray("[General]\nPort=COM4\n"));
    }

    void startWithRememberedPort()
    {
        addHeater(2);
        addHeater(9);
        writeConfig("[General]\nPort=COM9\n");
        for (const auto &[number, heater] : {std::pair{2, 0}, std::pair{9, 1}}) {
            UserSettings::saveDevice(number, m_heaters[std::size_t(heater)]->devicePath());
        }
        makeWindows();
        DialogAnswerer answerer;
        m_form->show();
        QVERIFY(answerer.shown.isEmpty());
        QCOMPARE(m_form2->ComboBox1->currentText(), QStringLiteral("COM9"));
        QVERIFY(m_form->PortOpen());
        QVERIFY(m_form->Timer1.isActive());
        QCOMPARE(m_form->LabelPechka->text(), QStringLiteral("НЯМА ВРЪЗКА С ПЕЧКАТА"));
        QCOMPARE(m_form->LastAccepted[0], 70);
        QCOMPARE(m_form->Label17->text(), QStringLiteral("1.43 Hz"));
        // The first tick links by itself.
        QTRY_VERIFY_WITH_TIMEOUT(m_form->Connected, 5000);
        QVERIFY(m_heaters[1]->receivedCommands().contains(cmdGetMode));
        QVERIFY(m_heaters[0]->received().isEmpty());
    }

    void startWithoutAnyPort()
    {
        makeWindows();
        DialogAnswerer answerer;
        m_form->show();
        QCOMPARE(answerer.shown, QStringList{"TForm3"});
        QVERIFY(!m_form->PortOpen());
        QVERIFY(!m_form->Timer1.isActive());
        QCOMPARE(m_form->LabelPechka->text(), QStringLiteral("ПЕЧКА ИЗКЛЮЧЕНА"));
        m_form->close();
        QVERIFY(!QFile::exists(configFile()));
    }

    void configurationReopensTheSamePort()
    {
        VirtualHeater &heater = addHeater(6);
        makeWindows();
        m_form->show();
        QVERIFY(m_form->PortOpen());
        m_form->Connected = true;
        DialogAnswerer answerer;
        QElapsedTimer clock;
        clock.start();
        m_form->Config1Click();
        QCOMPARE(answerer.shown, QStringList{"TForm2"});
        QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(m_form->PortOpen());
        QVERIFY(m_form->Timer1.isActive());
        QVERIFY(m_form->Connected);
        QVERIFY(m_form->ExecuteCommand(cmdGetMode, 0));
        QCOMPARE(heater.receivedCommands().last(), int(cmdGetMode));
    }

    void configurationWithAPortThatFails()
    {
        addHeater(6);
        VirtualHeater &taken = addHeater(8);
        makeWindows();
        m_form->show();
        QSerialPort other;
        other.setPortName(taken.slavePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
        DialogAnswerer answerer;
        answerer.onShown = [this](QDialog *dialog) {
            if (dialog == m_form2.get()) {
                m_form2->ComboBox1->setCurrentText(QStringLiteral("COM8"));
            }
        };
        m_form->Config1Click();
        QCOMPARE(answerer.shown, (QStringList{"TForm2", "TForm4"}));
        QVERIFY(!m_form->PortOpen());
        QCOMPARE(m_form->LabelPechka->text(), QStringLiteral("НЯМА ВРЪЗКА С ПЕЧКАТА"));
        QVERIFY(m_form->Timer1.isActive());
        m_form->Timer1Timer();
        QVERIFY(taken.received().isEmpty());
    }

    // Closing the window inside a waiting exchange ends it without a further send.
    void closeDuringAWait()
    {
        VirtualHeater &heater = addHeater(6);
        makeWindows();
        m_form->show();
        heater.setSilent(true);
        QTimer::singleShot(100, m_form.get(), [this] { m_form->close(); });
        m_form->Timer1Timer();
        QTest::qWait(400);
        QCOMPARE(heater.received().size(), 1);
        QVERIFY(!m_form->PortOpen());
        QVERIFY(!m_form->Timer1.isActive() && !m_form->Timer3.isActive());
        QVERIFY(!m_form->exchange().CommandBusy());
        QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value("Port").toString(),
                 QStringLiteral("COM6"));
    }

    // The real program, offscreen, with a private configuration folder whose Devices entry
    // points at a virtual heater: it links by itself, polls, and on SIGTERM stores the port
    // and exits with status 0.
    void endToEnd()
    {
        VirtualHeater &heater = addHeater(1);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_config->path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(CALVENTO_BINARY_DIR "/bin/calvento"));
        QVERIFY(tool.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(heater.receivedCommands().count(cmdGetMode) >= 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(heater.receivedCommands().contains(cmdGetVoltage), 5000);
        ::kill(pid_t(tool.processId()), SIGTERM);
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value("Port").toString(),
                 QStringLiteral("COM1"));
        for (int code : heater.receivedCommands()) {
            QVERIFY(IsHeaterCommand(std::uint8_t(code)));
        }
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
