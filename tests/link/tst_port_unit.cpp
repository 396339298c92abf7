#include "command_exchange.h"
#include "frame_trace.h"
#include "frames.h"
#include "heater_commands.h"
#include "port_table.h"
#include "port_unit.h"
#include "test_support.h"
#include "user_settings.h"
#include "virtual_heater.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <termios.h>

// The serial channel against the virtual heater over a real pseudo-terminal.
class TestPortUnit : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;
    std::unique_ptr<VirtualHeater> m_heater;
    std::unique_ptr<PortUnit> m_port;

    void send(std::uint8_t command) { m_port->SendFrame(BuildRequestFrame(command, 0)); }

    void latchOneReply()
    {
        m_port->ClearReplyReady();
        send(cmdGetMode);
        QTRY_VERIFY_WITH_TIMEOUT(m_port->ReplyReady(), 2000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }

    void init()
    {
        m_heater = std::make_unique<VirtualHeater>();
        QVERIFY(m_heater->start());
        m_port = std::make_unique<PortUnit>();
        m_port->setDeviceLookup(&PortTable::devicePathOf);
        QVERIFY(m_port->OpenDevice(m_heater->devicePath()));
        QVERIFY(m_port->PortOpen());
    }

    void cleanup()
    {
        m_port.reset();
        m_heater.reset();
    }

    void openByPortListEntry()
    {
        m_port->ClosePort();
        UserSettings::saveDevice(42, m_heater->devicePath());
        QVERIFY(m_port->OpenPort(QStringLiteral("COM42")));
        latchOneReply();
        QCOMPARE(int(m_port->ReplyCommand()), int(cmdGetMode));
    }

    void replyLatchedWithItsValue()
    {
        auto state = VirtualHeater::factoryState();
        state.mode = 3;
        m_heater->setState(state);
        QSignalSpy wakes(m_port.get(), &PortUnit::replyLatched);
        latchOneReply();
        QCOMPARE(int(m_port->ReplyCommand()), int(cmdGetMode));
        QCOMPARE(int(m_port->ReplyValue()), 3);
        QTRY_VERIFY(!wakes.isEmpty());
        QCOMPARE(m_heater->received().constFirst().bytes, QByteArray::fromHex("FA320F0F4A0D"));
    }

    void replyInTwoPartsIsLatchedWhenWhole()
    {
        m_heater->setSplitReplyMs(150);
        send(cmdGetVoltage);
        QTest::qWait(75);
        QVERIFY(!m_port->ReplyReady());
        QTRY_VERIFY_WITH_TIMEOUT(m_port->ReplyReady(), 2000);
        QCOMPARE(int(m_port->ReplyCommand()), int(cmdGetVoltage));
    }

    void twoRepliesAtOnceLatchNothing()
    {
        latchOneReply();
        m_heater->setDoubleReply(true);
        send(cmdGetMode);
        QTRY_VERIFY_WITH_TIMEOUT(!m_port->ReplyReady(), 2000);
        QTest::qWait(100);
        QVERIFY(!m_port->ReplyReady());
    }

    void noiseAfterReplyWithdrawsIt()
    {
        latchOneReply();
        m_heater->writeRaw(QByteArray::fromHex("01020304050D"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_port->ReplyReady(), 2000);
    }

    // 300 bytes at one wake-up: 255 are rejected, the other 45 lead the next candidate, so
    // a valid reply right after them is rejected too, and only the one after that counts.
    void floodOf300Bytes()
    {
        latchOneReply();
        QByteArray flood(300, '\x55');
        flood[299] = char(kFrameEnd);
        m_heater->writeRaw(flood);
        QTRY_VERIFY_WITH_TIMEOUT(!m_port->ReplyReady(), 2000);

        const QByteArray reply = toBytes(buildReplyFrame(cmdGetMode, 1));
        m_heater->writeRaw(reply);
        QTest::qWait(150);
        QVERIFY(!m_port->ReplyReady());
        m_heater->writeRaw(reply);
        QTRY_VERIFY_WITH_TIMEOUT(m_port->ReplyReady(), 2000);
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("no such entry") << "COM200";
        QTest::newRow("entry of a missing device") << "COM201";
        QTest::newRow("not a port name") << "ttyS0";
    }

    void openFailures()
    {
        QFETCH(QString, entry);
        m_port->ClosePort();
        UserSettings::saveDevice(201, QStringLiteral("/dev/calvento-no-such-device"));
        QVERIFY(!m_port->OpenPort(entry));
        QVERIFY(!m_port->PortOpen());
        m_port->ClosePort();
        QVERIFY(!m_port->PortOpen());
    }

    // A port another opener holds does not open, also not under a second name (the
    // symlink resolves to the same device and so to the same lock).
    void portHeldElsewhereDoesNotOpen()
    {
        m_port->ClosePort();
        QSerialPort other;
        other.setPortName(m_heater->slavePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
        QVERIFY(!m_port->OpenDevice(m_heater->devicePath()));
        QVERIFY(!m_port->OpenDevice(m_heater->slavePath()));
        QVERIFY(!m_port->PortOpen());
        other.close();
        QVERIFY(m_port->OpenDevice(m_heater->devicePath()));
    }

    void nothingSentOrLatchedWhileClosed()
    {
        m_port->ClosePort();
        m_heater->clearLog();
        send(cmdGetMode);
        QTest::qWait(200);
        QVERIFY(m_heater->received().isEmpty());

        // A reply under way when the port closes is lost.
        QVERIFY(m_port->OpenDevice(m_heater->devicePath()));
        m_heater->setReplyDelayMs(100);
        m_port->ClearReplyReady();
        send(cmdGetMode);
        m_port->ClosePort();
        QTest::qWait(300);
        QVERIFY(!m_port->ReplyReady());
    }

    // While the line is gone the reader must not spin; when it is back, replies are
    // latched again without anything done by the user.
    void lineGoesAwayAndComesBack()
    {
        latchOneReply();
        QSignalSpy lost(m_port.get(), &PortUnit::lineLost);
        m_heater->dropLine();
        QTRY_VERIFY_WITH_TIMEOUT(!lost.isEmpty(), 3000);
        QVERIFY(m_port->PortOpen());

        const double before = processCpuSeconds();
        QTest::qWait(1000);
        const double used = processCpuSeconds() - before;
        qInfo("CPU while the line is gone: %.1f ms in 1 s", used * 1000);
        QVERIFY2(used < 0.2, qPrintable(QString::number(used)));

        m_heater->restoreLine();
        QSignalSpy restored(m_port.get(), &PortUnit::lineRestored);
        QTRY_VERIFY_WITH_TIMEOUT(!restored.isEmpty(), 4000);
        QVERIFY(m_port->PortOpen());
        latchOneReply();
    }

    // A run of noise that ends in a carriage return is traced with all its bytes.
    void traceShowsARejectedCandidate()
    {
        QTemporaryDir folder;
        FrameTrace trace;
        QVERIFY(trace.open(folder.filePath(QStringLiteral("trace.txt")), nullptr));
        m_port->ClosePort();
        m_port->setTrace(&trace);
        QVERIFY(m_port->OpenDevice(m_heater->devicePath()));
        m_heater->writeRaw(QByteArray::fromHex("55AA010203FC0D"));
        QTest::qWait(300);
        m_port->ClosePort();
        trace.flush();
        QFile file(folder.filePath(QStringLiteral("trace.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.endsWith(" RX 55 AA 01 02 03 FC 0D candidate rejected\n"), text.constData());
    }

    // A pseudo-terminal works whatever its line settings; a real adapter does not. What the
    // open leaves on the device must be what the heater speaks: 9600 8N1, raw, no flow control.
    void lineSettingsOnTheDevice()
    {
        const std::optional<termios> line = m_heater->lineAttributes();
        QVERIFY(line);
        QCOMPARE(cfgetispeed(&*line), speed_t(B9600));
        QCOMPARE(cfgetospeed(&*line), speed_t(B9600));
        QCOMPARE(line->c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(line->c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        QVERIFY(line->c_cflag & CREAD);
        QVERIFY(line->c_cflag & CLOCAL);
        QCOMPARE(line->c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP),
                 tcflag_t(0));
        QCOMPARE(line->c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
        QCOMPARE(line->c_oflag & OPOST, tcflag_t(0));
    }

    // A line that floods the reader with noise must not grow the program, and once the noise
    // stops the heater's answers get through again within seconds.
    void floodKeepsMemoryFlatAndPassesOver()
    {
        latchOneReply();
        const double before = residentMegabytes();
        m_heater->setFlood(true);
        QTest::qWait(2000);
        const double during = residentMegabytes();
        m_heater->setFlood(false);
        QElapsedTimer sinceFlood;
        sinceFlood.start();
        CommandExchange exchange(*m_port);
        while (!exchange.ExecuteCommand(cmdGetMode, 0) && sinceFlood.elapsed() < 15000) {
        }
        const qint64 relinkMs = sinceFlood.elapsed();
        qInfo("resident memory %.1f MB before, %.1f MB after 2 s of noise; answered again "
              "after %lld ms",
              before, during, relinkMs);
#ifndef __SANITIZE_ADDRESS__
        // AddressSanitizer holds freed memory in quarantine: resident memory says nothing there.
        QVERIFY2(during - before < 16, qPrintable(QString::number(during - before)));
#endif
        QVERIFY2(relinkMs < 15000, "no answer after the flood");
    }
};

QTEST_GUILESS_MAIN(TestPortUnit)
#include "tst_port_unit.moc"
