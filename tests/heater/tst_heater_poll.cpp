#include "heater_commands.h"
#include "heater_poll.h"

#include <QList>
#include <QTest>

// The link supervision against a scripted heater: which commands go out, in which order, what
// each hook hears, and where the server's option of a line that goes stops a link attempt.
namespace {

const QList<int> kAttempt = {cmdGetMode,    cmdGlowPlugOff, cmdWaterPumpOff, cmdFuelPumpOff,
                             cmdTurbineOff, cmdCabinFanOff, cmdGetVoltage,   cmdGetHousingTemp};

// A heater that answers every command with the command's own code plus one, or nothing at
// all; the link is lost when a command goes unanswered, as the front ends' exchanges lose it.
struct Rig
{
    bool answers = true;
    bool linked = false;
    bool ready = true;
    bool lineUp = true;
    int lineGoesAfter = -1; // the line goes once this many commands were sent
    QList<int> sent;
    QStringList heard;
    HeaterPoll poll{hooks(false)};

    HeaterPoll::Hooks hooks(bool withLineOption)
    {
        HeaterPoll::Hooks h;
        h.ask = [this](std::uint8_t command) -> std::optional<std::uint8_t> {
            sent.append(command);
            if (sent.size() == lineGoesAfter) {
                lineUp = false;
            }
            if (!answers) {
                linked = false;
                return std::nullopt;
            }
            return std::uint8_t(command + 1);
        };
        h.linked = [this] { return linked; };
        h.ready = [this] { return ready; };
        h.linkUp = [this](std::uint8_t mode) {
            linked = true;
            heard.append(QStringLiteral("link up %1").arg(mode));
        };
        h.modeAsked = [this] { heard.append(QStringLiteral("mode asked")); };
        h.reading = [this](Reading which, std::uint8_t value) {
            heard.append(QStringLiteral("reading %1=%2").arg(int(which)).arg(value));
        };
        h.readSettings = [this] { heard.append(QStringLiteral("settings")); };
        h.attemptEnded = [this] { heard.append(QStringLiteral("ended")); };
        if (withLineOption) {
            h.lineUp = [this] { return lineUp; };
        }
        return h;
    }
};

} // namespace

class TestHeaterPoll : public QObject
{
    Q_OBJECT

private slots:
    // A silent heater: the whole attempt goes out anyway, every tick, and the phase moves on.
    void silentHeaterGetsTheWholeAttempt()
    {
        Rig rig;
        rig.answers = false;
        rig.poll.setPhase(1);
        QVERIFY(rig.poll.tick());
        QCOMPARE(rig.sent, kAttempt);
        QCOMPARE(rig.heard, (QStringList{"mode asked", "settings", "ended"}));
        QCOMPARE(rig.poll.phase(), 2);
        QVERIFY(rig.poll.tick());
        QCOMPARE(rig.sent, kAttempt + kAttempt);
        QCOMPARE(rig.poll.phase(), 0);
    }

    // An answered mode brings the link up and the poll back to the mode, then the same tick
    // polls the mode, and each later tick the next reading in turn.
    void answeredAttemptThenOneReadingATick()
    {
        Rig rig;
        rig.poll.setPhase(2);
        rig.poll.tick();
        QCOMPARE(rig.sent, kAttempt + QList<int>{cmdGetMode});
        QCOMPARE(rig.heard, (QStringList{"link up 51", "mode asked", "reading 1=60", "reading 2=61",
                                         "settings", "ended", "reading 0=51"}));
        QCOMPARE(rig.poll.phase(), 1);
        rig.sent.clear();
        for (int i = 0; i < 4; ++i) {
            rig.poll.tick();
        }
        QCOMPARE(rig.sent,
                 (QList<int>{cmdGetVoltage, cmdGetHousingTemp, cmdGetMode, cmdGetVoltage}));
    }

    // A tick that is not ready sends nothing and keeps the phase.
    void notReadySendsNothing()
    {
        Rig rig;
        rig.ready = false;
        rig.poll.setPhase(1);
        QVERIFY(!rig.poll.tick());
        QVERIFY(rig.sent.isEmpty());
        QCOMPARE(rig.poll.phase(), 1);
    }

    // With the line option the attempt stops before its next send once the line has gone;
    // without it the attempt runs to its end.
    void lineOptionStopsTheAttempt_data()
    {
        QTest::addColumn<bool>("withLineOption");
        QTest::addColumn<int>("goesAfter");
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<bool>("settingsRead");
        QTest::newRow("option, gone after the second switch-off")
            << true << 3 << kAttempt.mid(0, 3) << false;
        QTest::newRow("option, gone after the voltage") << true << 7 << kAttempt.mid(0, 7) << false;
        QTest::newRow("option, gone after the last reading") << true << 8 << kAttempt << false;
        QTest::newRow("no option") << false << 3 << kAttempt << true;
    }

    void lineOptionStopsTheAttempt()
    {
        QFETCH(bool, withLineOption);
        QFETCH(int, goesAfter);
        QFETCH(QList<int>, sent);
        QFETCH(bool, settingsRead);
        Rig rig;
        rig.answers = false;
        rig.lineGoesAfter = goesAfter;
        HeaterPoll poll(rig.hooks(withLineOption));
        poll.tick();
        QCOMPARE(rig.sent, sent);
        QCOMPARE(rig.heard.contains(QStringLiteral("settings")), settingsRead);
        QCOMPARE(rig.heard.contains(QStringLiteral("ended")), settingsRead);
    }
};

QTEST_GUILESS_MAIN(TestHeaterPoll)
#include "tst_heater_poll.moc"
