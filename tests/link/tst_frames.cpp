/*
 * Tests the pure link helpers with fixed tables and exhaustive loops. These cover request frame
 * building, reply frame parsing, the set of heater command codes and the CandidateQueue that
 * splits incoming bytes at carriage returns under a size bound. They also cover parsing COM port
 * names, building Windows COM device paths and sorting system port names. No port or heater is
 * involved, so every check is exact.
 */
#include "candidate_queue.h"
#include "frames.h"
#include "heater_commands.h"
#include "port_names.h"
#include "port_table.h"
#include "test_support.h"

#include <QTest>

namespace {

QByteArray bytes(const QString &hex)
{
    // The hex text is ASCII, so Latin-1 conversion keeps it intact for fromHex.
    return QByteArray::fromHex(hex.toLatin1());
}

} // namespace

class TestFrames : public QObject
{
    Q_OBJECT

private slots:
    void requestFrame_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("argument");
        QTest::addColumn<QString>("frame");
        QTest::newRow("get mode") << int(cmdGetMode) << 0 << "FA320F0F4A0D";
        QTest::newRow("fan mode 255") << int(cmdSetCabinFanMode) << 255 << "FA3DFFFF350D";
        QTest::newRow("fan mode 0") << int(cmdSetCabinFanMode) << 0 << "FA3D0F0F550D";
        QTest::newRow("fuel ignition 70") << int(cmdSetFuelIgnition) << 70 << "FA406F4FF80D";
        QTest::newRow("run time 60") << int(cmdSetRunTime) << 60 << "FA49CF3F510D";
        // The row name gives the case where the checksum's low byte would be 0x0D, the frame end,
        // and F2 is sent instead.
        QTest::newRow("sum 0x20D is sent as F2")
            << int(cmdSetTurbineIgnition) << 11 << "FA45BF0FF20D";
        QTest::newRow("begin settings read") << int(cmdBeginSettingsRead) << 0 << "FA600F0F780D";
    }

    void requestFrame()
    {
        QFETCH(int, command);
        QFETCH(int, argument);
        QFETCH(QString, frame);
        // Uses the overload that fills a caller's Frame; the exhaustive test below uses the one
        // that returns it.
        Frame built{};
        BuildRequestFrame(std::uint8_t(command), std::uint8_t(argument), built);
        // toHex yields lowercase, so it is uppercased to match the table.
        QCOMPARE(toBytes(built).toHex().toUpper(), frame.toLatin1());
    }

    // No request of any command and argument may carry a carriage return before its end,
    // and each decodes back to its argument.
    void everyRequestHasOneCarriageReturn()
    {
        for (int command = 0; command < 256; ++command) {
            // The command byte goes out as is right after the start byte (0x32 for get mode), so a
            // command equal to kFrameEnd could never pass.
            if (command == kFrameEnd) {
                continue;
            }
            for (int argument = 0; argument < 256; ++argument) {
                const Frame f = BuildRequestFrame(std::uint8_t(command), std::uint8_t(argument));
                // Only the first five bytes are searched; the sixth is the frame end itself.
                QVERIFY(toBytes(f).left(5).indexOf(char(kFrameEnd)) < 0);
                QCOMPARE(int(decodeNibbles(f[2], f[3])), argument);
            }
        }
    }

    void replyFrame_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("value");
        QTest::newRow("mode 2") << bytes("FC322F0F6C0D") << true << 50 << 2;
        // Both rows yield value 2, so only the high halves of the two argument bytes carry the
        // value.
        QTest::newRow("low halves ignored") << bytes("FC3220004E0D") << true << 50 << 2;
        QTest::newRow("F2 for sum 0x20D") << bytes("FC53AF0FF20D") << true << 83 << 10;
        QTest::newRow("0D where F2 is due") << bytes("FC53AF0F0D0D") << false << 0 << 0;
        QTest::newRow("request echoed") << bytes("FA320F0F4A0D") << false << 0 << 0;
        QTest::newRow("wrong checksum") << bytes("FC322F0F6D0D") << false << 0 << 0;
        QTest::newRow("stray byte before") << bytes("00FC322F0F6C0D") << false << 0 << 0;
        QTest::newRow("byte after") << bytes("FC322F0F6C0D00") << false << 0 << 0;
        QTest::newRow("first five bytes") << bytes("FC322F0F6C") << false << 0 << 0;
        // Two whole replies in one candidate are rejected, as the queue test shows such candidates
        // can arise.
        QTest::newRow("two replies") << bytes("FC322F0F6C0DFC322F0F6C0D") << false << 0 << 0;
        QTest::newRow("no end byte") << bytes("FC322F0F6C0E") << false << 0 << 0;
        QTest::newRow("empty") << QByteArray() << false << 0 << 0;
    }

    void replyFrame()
    {
        QFETCH(QByteArray, received);
        QFETCH(bool, accepted);
        QFETCH(int, command);
        QFETCH(int, value);
        const auto reply =
            ParseReplyFrame(reinterpret_cast<const std::uint8_t *>(received.constData()),
                            std::size_t(received.size()));
        QCOMPARE(reply.has_value(), accepted);
        if (reply) {
            QCOMPARE(int(reply->command), command);
            QCOMPARE(int(reply->value), value);
        }
    }

    void replyRoundTrip()
    {
        // Covers all 256 values, including any whose checksum needs the F2 substitution.
        for (int value = 0; value < 256; ++value) {
            const Frame f = buildReplyFrame(cmdGetRunTime, std::uint8_t(value));
            const auto reply = ParseReplyFrame(f.data(), f.size());
            QVERIFY(reply);
            QCOMPARE(int(reply->value), value);
        }
    }

    void commandSet()
    {
        // Codes 48 to 96 are 49 values; minus the 15 never sent leaves 34, matching kAllCommands.
        QCOMPARE(kAllCommands.size(), std::size_t(34));
        const QList<int> neverSent = {51, 52, 72, 74, 77, 78, 79, 86, 89, 90, 91, 92, 93, 94, 95};
        for (int code = 0; code < 256; ++code) {
            const bool inUse = code >= 48 && code <= 96 && !neverSent.contains(code);
            QCOMPARE(isHeaterCommand(std::uint8_t(code)), inUse);
        }
    }

    // The reader's candidates: formed only when a carriage return arrives.
    void candidates()
    {
        CandidateQueue queue;
        // Without a carriage return nothing is formed and the bytes stay queued.
        QVERIFY(!queue.append(bytes("FC322F")));
        const auto whole = queue.append(bytes("0F6C0D"));
        QVERIFY(whole);
        QCOMPARE(*whole, bytes("FC322F0F6C0D"));

        // Two frames in one chunk come out as one 12-byte candidate, the case the "two replies"
        // row rejects.
        const auto doubled = queue.append(bytes("FC322F0F6C0DFC322F0F6C0D"));
        QVERIFY(doubled);
        QCOMPARE(doubled->size(), 12);

        QByteArray flood(300, '\x55');
        flood[299] = char(kFrameEnd);
        const auto first = queue.append(flood);
        QVERIFY(first);
        // A candidate is capped at 255 bytes; the other 300 - 255 = 45 stay queued.
        QCOMPARE(first->size(), 255);
        QCOMPARE(queue.queued(), 45);
        // The 45 lead the next candidate, formed at the next carriage return.
        QVERIFY(!queue.append(bytes("FC")));
        const auto next = queue.append(bytes("0D"));
        QVERIFY(next);
        // 45 queued bytes plus FC and 0D give 47.
        QCOMPARE(next->size(), 47);
        QCOMPARE(queue.queued(), 0);
    }

    // A flooding line keeps only the newest bytes: a reply at the end of the flood leads the
    // backlog, and the next candidate starts with what arrived last before it.
    void candidateQueueBounded()
    {
        CandidateQueue queue;
        QByteArray flood(100'000, '\x55');
        for (qsizetype i = 0; i < flood.size(); i += 1000) {
            // A hundred chunks of 1000 bytes with no carriage return; the queue must never grow
            // past kMaxQueued.
            QVERIFY(!queue.append(flood.mid(i, 1000)));
            QVERIFY(queue.queued() <= CandidateQueue::kMaxQueued);
        }
        QCOMPARE(queue.queued(), CandidateQueue::kMaxQueued);
        // The tail is exactly kMaxQueued bytes, so keeping the newest bytes drops every 0x55. The
        // candidate takes the first 255 bytes, all 0x66, and kMaxQueued - 255 stay queued, ending
        // with the reply.
        QByteArray tail(CandidateQueue::kMaxQueued - 6, '\x66');
        tail += bytes("FC322F0F6C0D");
        const auto candidate = queue.append(tail);
        QVERIFY(candidate);
        QCOMPARE(*candidate, QByteArray(255, '\x66'));
        QCOMPARE(queue.queued(), CandidateQueue::kMaxQueued - 255);
    }

    void portNames_data()
    {
        // Valid entries are COM1 to COM255 with any letter case; zero, leading zeros, signs and
        // other names give 0.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("number");
        QTest::newRow("COM1") << "COM1" << 1;
        QTest::newRow("com12") << "com12" << 12;
        QTest::newRow("COM255") << "COM255" << 255;
        QTest::newRow("COM256") << "COM256" << 0;
        QTest::newRow("COM0") << "COM0" << 0;
        QTest::newRow("leading zero") << "COM07" << 0;
        QTest::newRow("no number") << "COM" << 0;
        QTest::newRow("garbage") << "/dev/ttyS0" << 0;
        QTest::newRow("sign") << "COM+3" << 0;
    }

    void portNames()
    {
        QFETCH(QString, entry);
        QFETCH(int, number);
        QCOMPARE(portNumberOf(entry), number);
        if (number != 0) {
            // Each accepted number must survive a round trip through portEntryName.
            QCOMPARE(portNumberOf(portEntryName(number)), number);
        }
    }

    // On Windows COMn is opened as \\.\COMn: the bare name reaches COM1..COM9 only.
    void comDevicePath_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("path");
        QTest::newRow("COM1") << 1 << R"(\\.\COM1)";
        QTest::newRow("COM9") << 9 << R"(\\.\COM9)";
        QTest::newRow("COM10") << 10 << R"(\\.\COM10)";
        QTest::newRow("COM255") << 255 << R"(\\.\COM255)";
        QTest::newRow("0") << 0 << QString();
        // Numbers outside 1 to 255 give an empty path.
        QTest::newRow("256") << 256 << QString();
    }

    void comDevicePath()
    {
        QFETCH(int, number);
        QFETCH(QString, path);
        QCOMPARE(::comDevicePath(number), path);
    }

    void systemPortOrder()
    {
        QStringList names = {"ttyACM0", "rfcomm1", "ttyUSB10", "ttyS2",
                             "ttyUSB2", "ttyS10",  "ttyS1"};
        // The order is ttyS, then ttyUSB, ttyACM and rfcomm, with numbers compared by value, so
        // ttyS2 comes before ttyS10.
        std::sort(names.begin(), names.end(), systemPortLessThan);
        const QStringList expected = {"ttyS1",    "ttyS2",   "ttyS10", "ttyUSB2",
                                      "ttyUSB10", "ttyACM0", "rfcomm1"};
        QCOMPARE(names, expected);
    }
};

// Builds a QCoreApplication main that runs every private slot of TestFrames.
QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
