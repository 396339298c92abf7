/*
 * Tests drive a CommandExchange over a PortUnit opened on the VirtualHeater's device path. Each
 * test first sets the heater to answer, stay silent, delay its reply, answer only a chosen send or
 * reply with a wrong code. It then checks what ExecuteCommand returns, the frames the heater
 * logged with their timestamps, how often the link-lost hook fired, and that the exchange ends
 * idle. Each test gets a fresh heater, port and exchange, built in that order and torn down in
 * reverse.
 */
#include "command_exchange.h"
#include "find_control.h"
#include "frames.h"
#include "heater_commands.h"
#include "port_unit.h"
#include "test_support.h"
#include "virtual_heater.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>

// The command exchange against the virtual heater over a real pseudo-terminal.
class TestCommandExchange : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VirtualHeater> m_heater;
    std::unique_ptr<PortUnit> m_port;
    std::unique_ptr<CommandExchange> m_exchange;
    // Counts calls of the link-lost hook; zeroed in init so each test starts from no loss.
    int m_linkLost = 0;

    // Turns the heater's per-frame microsecond stamps into milliseconds by integer division, in
    // the order received() gives them; for example 1234567 us becomes 1234 ms.
    QList<qint64> sendTimesMs() const
    {
        QList<qint64> times;
        for (const HeaterRecord &r : m_heater->received()) {
            times.append(r.atUs / 1000);
        }
        return times;
    }

    // A failing QVERIFY here returns only from this helper; the test is still marked failed but
    // the caller's later checks run on.
    void verifyIdle() const
    {
        QVERIFY(!m_exchange->CommandBusy());
        QVERIFY(!findControl<QTimer>(*m_exchange, "Timer2")->isActive());
    }

private slots:
    // The heater must start before its device path can be opened, and the exchange is constructed
    // on the opened port, so this order is required.
    void init()
    {
        m_heater = std::make_unique<VirtualHeater>();
        QVERIFY(m_heater->start());
        m_port = std::make_unique<PortUnit>();
        QVERIFY(m_port->OpenDevice(m_heater->devicePath()));
        m_exchange = std::make_unique<CommandExchange>(*m_port);
        m_linkLost = 0;
        m_exchange->setLinkLostHook([this] { ++m_linkLost; });
    }

    // Destroys in the reverse of init: the exchange first, then the port it was built on, then the
    // heater.
    void cleanup()
    {
        m_exchange.reset();
        m_port.reset();
        m_heater.reset();
    }

    void answerToFirstSend()
    {
        // Starts from the heater's factory state with only the mode changed, so the reply value 2
        // can only come from this state.
        auto state = VirtualHeater::factoryState();
        state.mode = 2;
        m_heater->setState(state);
        QVERIFY(m_exchange->ExecuteCommand(cmdGetMode, 0));
        QCOMPARE(int(m_exchange->ReplyValue()), 2);
        QCOMPARE(m_heater->received().size(), 1);
        verifyIdle();
        QCOMPARE(m_linkLost, 0);
    }

    void argumentTravelsInTheFrame()
    {
        QVERIFY(m_exchange->ExecuteCommand(cmdSetFuelIgnition, 70));
        // Same bytes as the "fuel ignition 70" row of the frame tests, so the argument reaches the
        // wire unchanged.
        QCOMPARE(m_heater->received().constFirst().bytes, QByteArray::fromHex("FA406F4FF80D"));
        QCOMPARE(int(m_exchange->ReplyValue()), 70);
    }

    void answerOnlyToThirdSend()
    {
        // The heater ignores the first two sends; each resend must repeat the first frame byte for
        // byte.
        m_heater->setAnswerOnly(3);
        QVERIFY(m_exchange->ExecuteCommand(cmdGetVoltage, 0));
        const auto frames = m_heater->received();
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames[1].bytes, frames[0].bytes);
        QCOMPARE(frames[2].bytes, frames[0].bytes);
        const auto t = sendTimesMs();
        for (int i = 1; i < 3; ++i) {
            // Each resend follows the previous one by about one answer period; the window 280 to
            // 450 ms allows for timer slack.
            QVERIFY2(t[i] - t[i - 1] >= 280 && t[i] - t[i - 1] < 450,
                     qPrintable(QString::number(t[i] - t[i - 1])));
        }
        verifyIdle();
        QCOMPARE(m_linkLost, 0);
    }

    void noAnswer()
    {
        m_heater->setSilent(true);
        QElapsedTimer clock;
        clock.start();
        // CPU time is sampled around the call so that a wait that polled in a loop would exceed
        // the 0.1 s limit below.
        const double cpuBefore = processCpuSeconds();
        QVERIFY(!m_exchange->ExecuteCommand(cmdGetMode, 0));
        const double cpu = processCpuSeconds() - cpuBefore;
        const qint64 elapsed = clock.elapsed();
        qInfo("silent heater: false after %lld ms, %.1f ms CPU", elapsed, cpu * 1000);
        // Three unanswered sends of about 300 ms each give roughly 900 ms, hence the 880 ms floor.
        QVERIFY2(elapsed >= 880 && elapsed < 1300, qPrintable(QString::number(elapsed)));
        QVERIFY2(cpu < 0.1, qPrintable(QString::number(cpu)));
        QCOMPARE(m_heater->received().size(), 3);
        QCOMPARE(m_linkLost, 1);
        verifyIdle();
    }

    void wrongCodeOnceThenSilence_data()
    {
        QTest::addColumn<int>("replyDelayMs");
        QTest::newRow("early in the period") << 50;
        // A send that restarted the period would put the third send 500 ms after the first.
        QTest::newRow("late in the period") << 200;
    }

    // A reply with another code ends the send at once; the answer period under way runs
    // on, so the third send follows 300 ms after the first and the failure 600 ms after.
    void wrongCodeOnceThenSilence()
    {
        QFETCH(int, replyDelayMs);
        // Only the first send is answered, with the code of cmdGetVoltage while cmdGetMode is
        // asked, after replyDelayMs.
        m_heater->setWrongCode(cmdGetVoltage);
        m_heater->setReplyDelayMs(replyDelayMs);
        m_heater->setAnswerOnly(1);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!m_exchange->ExecuteCommand(cmdGetMode, 0));
        const qint64 elapsed = clock.elapsed();
        const auto t = sendTimesMs();
        QCOMPARE(t.size(), 3);
        // The second send follows the wrong reply at once, so its gap matches the reply delay,
        // within -10 to +100 ms.
        QVERIFY2(t[1] - t[0] >= replyDelayMs - 10 && t[1] - t[0] < replyDelayMs + 100,
                 qPrintable(QString::number(t[1] - t[0])));
        QVERIFY2(t[2] - t[0] >= 280 && t[2] - t[0] < 400, qPrintable(QString::number(t[2] - t[0])));
        QVERIFY2(elapsed >= 580 && elapsed < 900, qPrintable(QString::number(elapsed)));
        QCOMPARE(m_linkLost, 1);
        verifyIdle();
    }

    // A handler that runs its own event loop past the answer period (a modal dialog, say)
    // returns with the reply latched and the time-out dispatched: the exchange sees both in
    // one cycle and takes the reply, without a second send.
    void matchingReplyWinsOverTimeOutInTheSameCycle()
    {
        m_heater->setReplyDelayMs(50);
        bool latchedInside = false;
        bool timedOutInside = false;
        QTimer::singleShot(0, this, [&] {
            QEventLoop dialog;
            // The nested loop outlasts the answer period by 100 ms, so both the 50 ms reply and
            // the time-out have happened before it returns.
            QTimer::singleShot(CommandExchange::kAnswerPeriodMs + 100, &dialog, &QEventLoop::quit);
            dialog.exec();
            latchedInside = m_port->ReplyReady();
            timedOutInside = m_exchange->AnswerTimedOut();
        });
        // The zero-delay single shot is queued before this call, so it can only run inside the
        // event loop ExecuteCommand spins.
        QVERIFY(m_exchange->ExecuteCommand(cmdGetMode, 0));
        QVERIFY(latchedInside);
        QVERIFY(timedOutInside);
        QCOMPARE(m_heater->received().size(), 1);
        QCOMPARE(m_linkLost, 0);
        verifyIdle();
    }

    void threeWrongCodesFailWithoutTimeOut()
    {
        // Every send is answered at once with a wrong code, so three sends end in well under one
        // 250 ms period.
        m_heater->setWrongCode(cmdGetTurbineIgnition);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!m_exchange->ExecuteCommand(cmdGetFuelIgnition, 0));
        QVERIFY2(clock.elapsed() < 250, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_heater->received().size(), 3);
        QCOMPARE(m_linkLost, 1);
        verifyIdle();
    }

    // The refused exchange leaves the one under way alone: its resend, after the refusal,
    // still carries its own frame.
    void secondExchangeWhileBusyFailsAtOnce()
    {
        m_heater->setAnswerOnly(2);
        bool nested = true;
        bool nestedRan = false;
        // At 30 ms the outer exchange is still waiting on its unanswered first send, so this call
        // arrives while it is busy.
        QTimer::singleShot(30, this, [&] {
            nested = m_exchange->ExecuteCommand(cmdGetVoltage, 0);
            nestedRan = true;
        });
        QVERIFY(m_exchange->ExecuteCommand(cmdGetMode, 0));
        QVERIFY(nestedRan);
        QVERIFY(!nested);
        const QList<HeaterRecord> frames = m_heater->received();
        QCOMPARE(frames.size(), 2);
        for (const HeaterRecord &frame : frames) {
            // Both frames are the get-mode request; no get-voltage frame reaches the heater.
            QCOMPARE(frame.bytes, QByteArray::fromHex("FA320F0F4A0D"));
        }
        verifyIdle();
    }

    void replyLatchedBeforeTheCallIsNotTaken()
    {
        // A matching reply is latched before ExecuteCommand starts; the call must still fail once
        // the heater goes silent.
        m_heater->writeRaw(toBytes(buildReplyFrame(cmdGetMode, 1)));
        QTRY_VERIFY(m_port->ReplyReady());
        m_heater->setSilent(true);
        QVERIFY(!m_exchange->ExecuteCommand(cmdGetMode, 0));
        QCOMPARE(m_linkLost, 1);
    }

    void portClosedDuringTheWait()
    {
        m_heater->setSilent(true);
        // Closing the port ends the wait early and does not count as a lost link.
        QTimer::singleShot(100, this, [this] { m_port->ClosePort(); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!m_exchange->ExecuteCommand(cmdGetMode, 0));
        QVERIFY(clock.elapsed() < 300);
        QCOMPARE(m_linkLost, 0);
        verifyIdle();
        // With the port closed the next exchange fails at its first test, without waiting.
        clock.restart();
        QVERIFY(!m_exchange->ExecuteCommand(cmdGetMode, 0));
        QVERIFY(clock.elapsed() < 100);
        // Only the first call's frame arrived; the second call sent nothing.
        QCOMPARE(m_heater->received().size(), 1);
    }

    void portReopenedDuringTheWaitKeepsWaiting()
    {
        // The 100 ms reply delay puts the answer after the 20 ms reopen, so it arrives on the new
        // port.
        m_heater->setReplyDelayMs(100);
        QTimer::singleShot(20, this, [this] {
            m_port->ClosePort();
            QVERIFY(m_port->OpenDevice(m_heater->devicePath()));
        });
        // The exchange goes on with the reopened port and is answered there.
        QVERIFY(m_exchange->ExecuteCommand(cmdGetMode, 0));
        QCOMPARE(m_linkLost, 0);
        verifyIdle();
    }
};

// Builds main on a QCoreApplication; the moc include is needed because a Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestCommandExchange)
#include "tst_command_exchange.moc"
