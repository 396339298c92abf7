/*
 * Tests the virtual heater at three levels. HeaterModel is driven alone, with time passed in as
 * microseconds; VirtualHeater serves a real pseudo-terminal whose slave ClientLine opens from the
 * tool's side; and the virtual-heater program runs as a separate process. Rig pairs a started
 * heater with an open ClientLine, and its exchange sends one request frame and reads up to one
 * reply. Step lists give each request, its time and the value expected back, with -1 for no
 * answer. addSettingRows feeds the same rows to the model test and the over-the-line test. Each
 * fault is set in one test and cleared at its end, and a normal exchange afterwards shows the line
 * has recovered.
 */
#include "frames.h"
#include "heater_commands.h"
#include "heater_model.h"
#include "virtual_heater.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Also used as the whole wait when no answer is expected, so each such check costs 60 ms.
constexpr int kQuietMs = 60;         // long enough for an immediate reply to show up
// Writes may come up to 200 ms later than planned, but never earlier.
constexpr qint64 kSlackUs = 200'000; // how late a write may be on a busy machine

// One request of a sequence and what the heater must answer; value -1: no answer at all.
struct Step
{
    // Time of the request in ms from the model's start. Only modelAnswers uses it, multiplied by
    // 1000 to get microseconds; the line tests send at once.
    qint64 atMs = 0;
    int command = 0;
    int argument = 0;
    // The value expected in the answer; -1 means no answer at all.
    int value = 0;
};
using Steps = QList<Step>;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QByteArray toBytes(const Frame &frame)
{
    // Copies the frame's bytes into a QByteArray, so they can be sent, compared and printed as
    // hex.
    return QByteArray(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size()));
}

QByteArray request(int command, int argument = 0)
{
    return toBytes(BuildRequestFrame(std::uint8_t(command), std::uint8_t(argument)));
}

QByteArray reply(int command, int value)
{
    return toBytes(buildReplyFrame(std::uint8_t(command), std::uint8_t(value)));
}

std::optional<Reply> parse(const QByteArray &bytes)
{
    // Callers treat an empty result as "no valid reply".
    return ParseReplyFrame(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                           std::size_t(bytes.size()));
}

qint64 processCpuUs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // CPU time of the whole process in µs, summed over all its threads, the heater's thread among
    // them. For example 1 s and 500000 ns give 1000500.
    return qint64(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

// The tool's end of the line: the slave opened by path and put into raw mode.
class ClientLine
{
public:
    // O_NONBLOCK keeps read from blocking, since every wait is done with poll. O_NOCTTY keeps the
    // terminal from becoming this process's controlling terminal. If the open fails, m_fd stays
    // negative and isOpen() is false.
    explicit ClientLine(const QString &path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        termios mode{};
        // Raw mode passes every byte through unchanged, 0x0D included, with no line buffering or
        // echo.
        if (m_fd >= 0 && ::tcgetattr(m_fd, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(m_fd, TCSANOW, &mode);
        }
    }
    ~ClientLine()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // No copies, so the descriptor is closed only once.
    ClientLine(const ClientLine &) = delete;
    ClientLine &operator=(const ClientLine &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    bool send(const QByteArray &bytes)
    {
        // A short write counts as a failure.
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Reads until count bytes have come or timeoutMs has passed.
    QByteArray read(qsizetype count, int timeoutMs)
    {
        QByteArray data;
        QDeadlineTimer deadline(timeoutMs);
        while (data.size() < count) {
            pollfd fd{m_fd, POLLIN, 0};
            // poll is given only the time left, so the whole read is bounded by timeoutMs however
            // many loops it takes. A timeout, an error or a hang-up with no data ends the read
            // with what has come so far.
            if (::poll(&fd, 1, int(deadline.remainingTime())) <= 0 || !(fd.revents & POLLIN)) {
                break;
            }
            char buffer[256];
            // Never asks for more than is still missing, up to 256 bytes at a time. If count is 6
            // and 4 bytes have come, at most 2 more are read.
            const ssize_t n = ::read(
                m_fd, buffer, size_t(std::min<qsizetype>(count - data.size(), sizeof buffer)));
            if (n <= 0) {
                break;
            }
            data.append(buffer, n);
        }
        return data;
    }

    // Reads count bytes, then whatever else comes within a short while: a reply must not be
    // followed by anything.
    QByteArray readWhole(qsizetype count, int timeoutMs = 2000)
    {
        QByteArray data = read(count, timeoutMs);
        if (data.size() == count) {
            // Only after the full count has come, up to 256 more bytes are read for kQuietMs.
            // Anything that arrives makes the result longer than expected, so the comparison
            // fails.
            data += read(256, kQuietMs);
        }
        return data;
    }

    // A line that went away shows as a hang-up or a failing read.
    bool hungUp(int timeoutMs)
    {
        pollfd fd{m_fd, POLLIN, 0};
        // No event within the timeout means the line is still up.
        if (::poll(&fd, 1, timeoutMs) <= 0) {
            return false;
        }
        char byte = 0;
        // A hang-up or error flag, or a read that returns 0 or fails, counts as gone. A byte that
        // reads normally means the line is up, and that byte is consumed.
        return (fd.revents & (POLLHUP | POLLERR)) || ::read(m_fd, &byte, 1) <= 0;
    }

private:
    int m_fd = -1;
};

// A started heater with the tool's end of its line open.
struct Rig
{
    Rig()
    {
        // If the heater does not start, line stays null and ready() is false. Every test checks
        // ready() before it touches line.
        if (heater.start()) {
            line = std::make_unique<ClientLine>(heater.slavePath());
        }
    }
    bool ready() const { return line && line->isOpen(); }

    // Sends one request and returns what arrives for it (up to `count` bytes).
    QByteArray exchange(int command, int argument = 0, qsizetype count = 6, int timeoutMs = 1000)
    {
        // Whether the send succeeded is not checked. The default count of 6 is the length of one
        // reply frame.
        line->send(request(command, argument));
        return line->read(count, timeoutMs);
    }

    // The value of a valid reply to command, or -1.
    int value(int command, int argument = 0)
    {
        const auto answer = parse(exchange(command, argument));
        // -1 for nothing, for bytes that do not parse, and for a reply that carries another
        // command's code.
        return answer && answer->command == command ? answer->value : -1;
    }

    VirtualHeater heater;
    std::unique_ptr<ClientLine> line;
};

void addSettingRows()
{
    // Every row asks at time 0, so no timed change of mode can interfere.
    QTest::addColumn<Steps>("steps");
    // The values a fresh heater answers with; drift is turned off by both tests that use these
    // rows.
    QTest::newRow("fresh heater holds factory settings")
        << Steps{{0, cmdGetFuelIgnition, 0, 60}, {0, cmdGetFuelBurn1, 0, 55},
                 {0, cmdGetFuelBurn2, 0, 45},    {0, cmdGetTurbineIgnition, 0, 6},
                 {0, cmdGetTurbineBurn1, 0, 7},  {0, cmdGetTurbineBurn2, 0, 8},
                 {0, cmdGetRunTime, 0, 30},      {0, cmdGetCabinFanMode, 0, 0},
                 {0, cmdGetMode, 0, 0},          {0, cmdGetVoltage, 0, 150},
                 {0, cmdGetHousingTemp, 0, 25},  {0, cmdBeginSettingsRead, 0, 0}};
    QTest::newRow("each setting is read back by its own code")
        << Steps{{0, cmdSetFuelIgnition, 11, 11},  {0, cmdSetFuelBurn1, 12, 12},
                 {0, cmdSetFuelBurn2, 13, 13},     {0, cmdSetTurbineIgnition, 9, 9},
                 {0, cmdSetTurbineBurn1, 3, 3},    {0, cmdSetTurbineBurn2, 4, 4},
                 {0, cmdSetRunTime, 91, 91},       {0, cmdGetFuelIgnition, 0, 11},
                 {0, cmdGetFuelBurn1, 0, 12},      {0, cmdGetFuelBurn2, 0, 13},
                 {0, cmdGetTurbineIgnition, 0, 9}, {0, cmdGetTurbineBurn1, 0, 3},
                 {0, cmdGetTurbineBurn2, 0, 4},    {0, cmdGetRunTime, 0, 91}};
    // Storing keeps 99 as the stored value, yet the factory reset still brings back 55.
    QTest::newRow("factory reset undoes written and stored settings")
        << Steps{{0, cmdSetFuelBurn1, 99, 99},
                 {0, cmdStoreSettings, 0, 0},
                 {0, cmdGetFuelBurn1, 0, 99},
                 {0, cmdFactoryReset, 0, 0},
                 {0, cmdGetFuelBurn1, 0, 55}};
    QTest::newRow("cabin fan mode echoes and reads back")
        << Steps{{0, cmdSetCabinFanMode, 255, 255},
                 {0, cmdGetCabinFanMode, 0, 255},
                 {0, cmdSetCabinFanMode, 0, 0},
                 {0, cmdGetCabinFanMode, 0, 0}};
    QTest::newRow("components answer 1 when on and 0 when off")
        << Steps{{0, cmdGlowPlugOn, 0, 1},   {0, cmdGlowPlugOff, 0, 0}, {0, cmdWaterPumpOn, 0, 1},
                 {0, cmdWaterPumpOff, 0, 0}, {0, cmdCabinFanOn, 0, 1},  {0, cmdCabinFanOff, 0, 0},
                 {0, cmdFuelPumpOn, 0, 1},   {0, cmdFuelPumpOff, 0, 0}, {0, cmdTurbineOn, 0, 1},
                 {0, cmdTurbineOff, 0, 0}};
    // 51, 72 and 97 fall outside the command set. The GetMode at the end shows that the heater
    // still answers afterwards.
    QTest::newRow("codes outside the command set get no answer")
        << Steps{{0, 51, 0, -1}, {0, 72, 0, -1}, {0, 97, 0, -1}, {0, cmdGetMode, 0, 0}};
}

} // namespace

// Needed so that Steps can be a QTest data column.
Q_DECLARE_METATYPE(Steps)

class TestVirtualHeater : public QObject
{
    Q_OBJECT

private slots:
    // --- The model, with time passed in ---

    void modelKnowsExactlyTheCommandSet()
    {
        HeaterModel model;
        // Goes through all 256 codes. The model must answer exactly the codes isHeaterCommand
        // accepts, and no others.
        for (int code = 0; code < 256; ++code) {
            const bool answered = model.answer(std::uint8_t(code), 0, 0).has_value();
            QVERIFY2(answered == isHeaterCommand(std::uint8_t(code)),
                     qPrintable(QString::number(code)));
        }
    }

    void modelAnswers_data()
    {
        addSettingRows();
        // Ignition lasts 2000 ms: still 1 at 1999, 2 at 2000. Burning 1 lasts another 2000 ms, and
        // burning 2 (mode 3) then holds with no end.
        QTest::newRow("start runs through ignition to burning 2")
            << Steps{{0, cmdStart, 0, 1},      {1999, cmdGetMode, 0, 1}, {2000, cmdGetMode, 0, 2},
                     {3999, cmdGetMode, 0, 2}, {4000, cmdGetMode, 0, 3}, {60000, cmdGetMode, 0, 3}};
        // A stop at 2500 ms purges (mode 4) for 2000 ms, so the mode is 0 from 4500 ms.
        QTest::newRow("stop purges, then the heater stops") << Steps{{0, cmdStart, 0, 1},
                                                                     {2500, cmdStop, 0, 4},
                                                                     {4499, cmdGetMode, 0, 4},
                                                                     {4500, cmdGetMode, 0, 0},
                                                                     {9000, cmdGetMode, 0, 0}};
        QTest::newRow("stop while stopped stays stopped")
            << Steps{{0, cmdStop, 0, 0}, {3000, cmdGetMode, 0, 0}};
        // During ignition, burning or purging, a start answers the current mode and changes
        // nothing. The purge that began at 2200 ends at 4200, and only then does a start begin
        // ignition again.
        QTest::newRow("start while running or purging changes nothing")
            << Steps{{0, cmdStart, 0, 1},      {1500, cmdStart, 0, 1}, {2000, cmdGetMode, 0, 2},
                     {2100, cmdStart, 0, 2},   {2200, cmdStop, 0, 4},  {3000, cmdStart, 0, 4},
                     {4200, cmdGetMode, 0, 0}, {4300, cmdStart, 0, 1}};
    }

    void modelAnswers()
    {
        QFETCH(Steps, steps);
        HeaterModel model;
        // With drift off, the voltage and temperature answers are exactly the values in the rows.
        model.setDrift(false);
        for (const Step &step : steps) {
            const auto value = model.answer(std::uint8_t(step.command), std::uint8_t(step.argument),
                                            step.atMs * 1000);
            // No answer is mapped to -1 so it compares with Step.value.
            QCOMPARE(value.has_value() ? int(*value) : -1, step.value);
        }
    }

    void modelComponentsFollowTheirCommands_data()
    {
        QTest::addColumn<int>("on");
        QTest::addColumn<int>("off");
        QTest::addColumn<int>("index");
        QTest::newRow("glow plug") << int(cmdGlowPlugOn) << int(cmdGlowPlugOff) << 0;
        QTest::newRow("water pump") << int(cmdWaterPumpOn) << int(cmdWaterPumpOff) << 1;
        QTest::newRow("fuel pump") << int(cmdFuelPumpOn) << int(cmdFuelPumpOff) << 2;
        QTest::newRow("turbine") << int(cmdTurbineOn) << int(cmdTurbineOff) << 3;
        QTest::newRow("cabin fan") << int(cmdCabinFanOn) << int(cmdCabinFanOff) << 4;
    }

    void modelComponentsFollowTheirCommands()
    {
        QFETCH(int, on);
        QFETCH(int, off);
        QFETCH(int, index);
        HeaterModel model;
        model.answer(std::uint8_t(on), 0, 0);
        std::array<bool, 5> expected{};
        // Each on command sets only its own entry; this column gives its index.
        expected[std::size_t(index)] = true;
        QCOMPARE(model.state().components, expected);
        model.answer(std::uint8_t(off), 0, 0);
        QCOMPARE(model.state().components, (std::array<bool, 5>{}));
    }

    void modelStoresOnlyOnStore()
    {
        HeaterModel model;
        // Run time is entry 6 of settings and of stored. Setting it changes settings only.
        model.answer(cmdSetRunTime, 77, 0);
        QCOMPARE(model.state().stored, HeaterModel::factoryState().stored);
        model.answer(cmdStoreSettings, 0, 0);
        model.answer(cmdSetRunTime, 78, 0);
        // The store copied 77 into stored, so the later 78 reaches settings alone.
        QCOMPARE(model.state().stored[6], std::uint8_t(77));
        QCOMPARE(model.state().settings[6], std::uint8_t(78));
    }

    // A mode set from outside runs its own phase; one that does not move drops the phase
    // that was running.
    void modelSetStateRestartsTimedModes()
    {
        HeaterModel model;
        model.answer(cmdStart, 0, 0);
        HeaterState state = HeaterModel::factoryState();
        // A stopped state set at 1 s ends the ignition started at 0. Without this, the mode at 5 s
        // would be burning 2.
        model.setState(state, 1'000'000);
        model.advance(5'000'000);
        QCOMPARE(model.state().mode, HeaterModel::kStopped);

        state.mode = HeaterModel::kIgnition;
        // Ignition set from outside at 6 s runs its full 2 s from then: still ignition at 7.999999
        // s, burning 1 at exactly 8 s.
        model.setState(state, 6'000'000);
        model.advance(7'999'999);
        QCOMPARE(model.state().mode, HeaterModel::kIgnition);
        model.advance(8'000'000);
        QCOMPARE(model.state().mode, HeaterModel::kBurning1);
    }

    void modelDriftsByOneAroundItsCentres_data()
    {
        QTest::addColumn<int>("voltage");
        QTest::addColumn<int>("temperature");
        QTest::newRow("factory centres") << 150 << 25;
        // With temperature 0 the downward drift stops at 0, so the expected set is {0, 1}.
        QTest::newRow("centres set by setState") << 120 << 0;
    }

    void modelDriftsByOneAroundItsCentres()
    {
        QFETCH(int, voltage);
        QFETCH(int, temperature);
        HeaterModel model;
        HeaterState state = HeaterModel::factoryState();
        state.voltage = std::uint8_t(voltage);
        state.temperature = std::uint8_t(temperature);
        model.setState(state, 0);
        QSet<int> voltages;
        QSet<int> temperatures;
        // Samples once each drift period for 300 periods. Every value from centre - 1 to centre +
        // 1 must show up, and no other.
        for (qint64 t = 0; t < 300 * HeaterModel::kDriftPeriodUs;
             t += HeaterModel::kDriftPeriodUs) {
            voltages.insert(*model.answer(cmdGetVoltage, 0, t));
            temperatures.insert(*model.answer(cmdGetHousingTemp, 0, t));
        }
        const QSet<int> expectedVoltages{voltage - 1, voltage, voltage + 1};
        const QSet<int> expectedTemperatures{std::max(temperature - 1, 0), temperature,
                                             temperature + 1};
        QCOMPARE(voltages, expectedVoltages);
        QCOMPARE(temperatures, expectedTemperatures);

        model.setDrift(false);
        // With drift off, the value the model holds is what it answers even 100 periods later.
        const std::uint8_t held = model.state().voltage;
        QCOMPARE(*model.answer(cmdGetVoltage, 0, 400 * HeaterModel::kDriftPeriodUs), held);
    }

    // --- The heater over a real pseudo-terminal ---

    void answersGetMode()
    {
        Rig rig;
        QVERIFY(rig.ready());
        rig.line->send(hex("FA320F0F4A0D"));
        // readWhole also checks that nothing follows the reply.
        QCOMPARE(rig.line->readWhole(6).toHex(), QByteArray("fc320f0f4c0d"));
    }

    void answersOverTheLine_data() { addSettingRows(); }

    void answersOverTheLine()
    {
        QFETCH(Steps, steps);
        Rig rig;
        QVERIFY(rig.ready());
        rig.heater.setDrift(false);
        for (const Step &step : steps) {
            // For rows that expect no answer, the read waits only kQuietMs, and the empty result
            // is compared with an empty QByteArray.
            const QByteArray got =
                rig.exchange(step.command, step.argument, 6, step.value < 0 ? kQuietMs : 1000);
            const QByteArray expected =
                step.value < 0 ? QByteArray() : reply(step.command, step.value);
            QCOMPARE(got.toHex(), expected.toHex());
        }
    }

    void startProgressesOverRealTime()
    {
        Rig rig;
        QVERIFY(rig.ready());
        // Over real time, a start answers 1 and the mode must reach 2 within 3 s.
        QCOMPARE(rig.value(cmdStart), 1);
        QCOMPARE(rig.heater.state().mode, std::uint8_t(1));
        QTRY_COMPARE_WITH_TIMEOUT(rig.heater.state().mode, std::uint8_t(2), 3000);
        QCOMPARE(rig.value(cmdGetMode), 2);
    }

    void setStateIsWhatTheHeaterAnswers()
    {
        Rig rig;
        QVERIFY(rig.ready());
        rig.heater.setDrift(false);
        HeaterState state = VirtualHeater::factoryState();
        state.mode = 3;
        state.settings[3] = 10;
        state.fanMode = 255;
        state.voltage = 201;
        // setState replaces the whole state. state() must return it unchanged, and the line
        // answers from it: entry 3 of settings is what the turbine-ignition read gives.
        rig.heater.setState(state);
        QCOMPARE(rig.heater.state(), state);
        QCOMPARE(rig.value(cmdGetMode), 3);
        QCOMPARE(rig.value(cmdGetTurbineIgnition), 10);
        QCOMPARE(rig.value(cmdGetCabinFanMode), 255);
        QCOMPARE(rig.value(cmdGetVoltage), 201);
    }

    void badRunsAreLoggedNotAnswered_data()
    {
        QTest::addColumn<QByteArray>("run");
        QTest::addColumn<QList<int>>("commands");
        // Each run is logged as one received record. Only a valid request frame puts its code into
        // receivedCommands, and none of these runs is answered.
        QTest::newRow("valid frame, unknown code") << hex("FA330F0F4B0D") << QList<int>{51};
        QTest::newRow("wrong checksum") << hex("FA320F0F4B0D") << QList<int>{};
        QTest::newRow("stray byte before a request") << hex("00FA320F0F4A0D") << QList<int>{};
        QTest::newRow("reply start byte") << hex("FC320F0F4C0D") << QList<int>{};
        QTest::newRow("five bytes") << hex("320F0F4A0D") << QList<int>{};
        QTest::newRow("carriage return alone") << hex("0D") << QList<int>{};
    }

    void badRunsAreLoggedNotAnswered()
    {
        QFETCH(QByteArray, run);
        QFETCH(QList<int>, commands);
        Rig rig;
        QVERIFY(rig.ready());
        rig.line->send(run);
        // waitForRequests counts received runs, whether or not they held a command.
        QVERIFY(rig.heater.waitForRequests(1, 1000));
        QCOMPARE(rig.heater.received().size(), 1);
        QCOMPARE(rig.heater.received().first().bytes.toHex(), run.toHex());
        QCOMPARE(rig.heater.receivedCommands(), commands);
        // Waits kQuietMs to show that no reply came.
        QCOMPARE(rig.line->read(1, kQuietMs), QByteArray());
        QVERIFY(rig.heater.sent().isEmpty());
        // The line is not confused by what came before.
        QCOMPARE(rig.exchange(cmdGetMode).toHex(), reply(cmdGetMode, 0).toHex());
    }

    void logSplitsRunsAndKeepsTimes()
    {
        Rig rig;
        QVERIFY(rig.ready());
        // The log splits runs at 0x0D, and a run's time is when its last byte arrives. The bytes
        // 01 02 arrive before t1, yet their run is logged between t1 and t2, when the 0D that ends
        // it arrives.
        const qint64 t0 = VirtualHeater::nowUs();
        rig.line->send(request(cmdGetMode) + hex("0102"));
        QVERIFY(rig.heater.waitForRequests(1, 1000));
        QTest::qWait(30);
        const qint64 t1 = VirtualHeater::nowUs();
        // The run 01 02 0D ends here, and a request comes in two parts.
        rig.line->send(hex("0D") + request(cmdGetVoltage).left(2));
        QVERIFY(rig.heater.waitForRequests(2, 1000));
        QTest::qWait(30);
        const qint64 t2 = VirtualHeater::nowUs();
        rig.line->send(request(cmdGetVoltage).mid(2));
        QVERIFY(rig.heater.waitForRequests(3, 1000));
        const qint64 t3 = VirtualHeater::nowUs();
        // Reads both 6-byte replies so they do not stay on the line.
        rig.line->read(12, 1000);

        const QList<HeaterRecord> received = rig.heater.received();
        QCOMPARE(received.size(), 3);
        QCOMPARE(received[0].bytes, request(cmdGetMode));
        QCOMPARE(received[1].bytes, hex("01020D"));
        QCOMPARE(received[2].bytes, request(cmdGetVoltage));
        QVERIFY(received[0].atUs >= t0 && received[0].atUs < t1);
        QVERIFY(received[1].atUs >= t1 && received[1].atUs < t2);
        QVERIFY(received[2].atUs >= t2 && received[2].atUs <= t3);
        QCOMPARE(rig.heater.receivedCommands(), (QList<int>{cmdGetMode, cmdGetVoltage}));

        const QList<HeaterRecord> sent = rig.heater.sent();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].bytes, reply(cmdGetMode, 0));
        // Only the code is checked, since drift may change the voltage value.
        QCOMPARE(parse(sent[1].bytes)->command, cmdGetVoltage);
        QVERIFY(sent[0].atUs >= received[0].atUs && sent[1].atUs >= received[2].atUs);

        rig.heater.clearLog();
        QVERIFY(rig.heater.received().isEmpty());
        QVERIFY(rig.heater.receivedCommands().isEmpty());
        QVERIFY(rig.heater.sent().isEmpty());
        // After clearLog the count starts again from zero, so with no traffic the 20 ms wait
        // fails.
        QVERIFY(!rig.heater.waitForRequests(1, 20));
    }

    void writeRawReachesTheLine()
    {
        Rig rig;
        QVERIFY(rig.ready());
        // Raw bytes go out as a single write and are logged in sent.
        rig.heater.writeRaw(hex("AA0D55"));
        QCOMPARE(rig.line->read(4, 1000).toHex(), QByteArray("aa0d55"));
        QCOMPARE(rig.heater.sent().size(), 1);
        QCOMPARE(rig.heater.sent().first().bytes, hex("AA0D55"));
    }

    // Silence and answer-only-n decide which requests get a reply at all.
    void gateFaults_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("answerOnly");
        QTest::addColumn<QList<bool>>("answered");
        QTest::newRow("silent") << true << 0 << QList<bool>{false, false, false};
        // With answer-only n, only the n-th request gets a reply; the 2nd row leaves the 1st, 3rd
        // and 4th unanswered.
        QTest::newRow("answer only the 2nd")
            << false << 2 << QList<bool>{false, true, false, false};
        QTest::newRow("answer only the 1st") << false << 1 << QList<bool>{true, false};
        // Silence stops the reply that answer-only 1 would otherwise allow.
        QTest::newRow("silence wins over answer-only") << true << 1 << QList<bool>{false, false};
    }

    void gateFaults()
    {
        QFETCH(bool, silent);
        QFETCH(int, answerOnly);
        QFETCH(QList<bool>, answered);
        Rig rig;
        QVERIFY(rig.ready());
        rig.exchange(cmdGetMode); // requests before the fault do not count
        rig.heater.clearLog();
        rig.heater.setSilent(silent);
        rig.heater.setAnswerOnly(answerOnly);
        for (qsizetype i = 0; i < answered.size(); ++i) {
            // Requests that expect no reply wait only kQuietMs.
            const QByteArray got = rig.exchange(cmdGetMode, 0, 6, answered[i] ? 1000 : kQuietMs);
            QCOMPARE(got.toHex(), answered[i] ? reply(cmdGetMode, 0).toHex() : QByteArray());
        }
        // Only answered requests are logged in sent, but every request is logged as received.
        QCOMPARE(rig.heater.sent().size(), answered.count(true));
        QCOMPARE(rig.heater.receivedCommands().size(), answered.size());

        // With both faults cleared, the heater answers normally again.
        rig.heater.setSilent(false);
        rig.heater.setAnswerOnly(0);
        QCOMPARE(rig.exchange(cmdGetMode).toHex(), reply(cmdGetMode, 0).toHex());
    }

    // Faults that change the bytes of a reply; each reply is still one write.
    void replyBytes_data()
    {
        QTest::addColumn<QByteArray>("noise");
        QTest::addColumn<bool>("doubled");
        // When set, the reply carries this command's code in place of the one asked, with the same
        // value 0.
        QTest::addColumn<int>("wrongCode"); // -1: off
        QTest::addColumn<QByteArray>("expected");
        const QByteArray mode = reply(cmdGetMode, 0);
        const QByteArray other = reply(cmdGetTurbineIgnition, 0);
        QTest::newRow("wrong code") << QByteArray() << false << int(cmdGetTurbineIgnition) << other;
        QTest::newRow("double") << QByteArray() << true << -1 << mode + mode;
        QTest::newRow("noise byte") << hex("00") << false << -1 << hex("00") + mode;
        // The noise, here ending in 0x0D, comes before the reply within the same write.
        QTest::newRow("noise ending in CR") << hex("550D") << false << -1 << hex("550D") + mode;
        QTest::newRow("noise, double, wrong code")
            << hex("AB") << true << int(cmdGetTurbineIgnition) << hex("AB") + other + other;
    }

    void replyBytes()
    {
        QFETCH(QByteArray, noise);
        QFETCH(bool, doubled);
        QFETCH(int, wrongCode);
        QFETCH(QByteArray, expected);
        Rig rig;
        QVERIFY(rig.ready());
        rig.heater.setNoise(noise);
        rig.heater.setDoubleReply(doubled);
        rig.heater.setWrongCode(wrongCode < 0 ? std::nullopt
                                              : std::optional(std::uint8_t(wrongCode)));
        rig.line->send(request(cmdGetMode));
        QCOMPARE(rig.line->readWhole(expected.size()).toHex(), expected.toHex());
        // One record even when the reply is doubled or noisy, so all its bytes leave in a single
        // write.
        QCOMPARE(rig.heater.sent().size(), 1);
        QCOMPARE(rig.heater.sent().first().bytes.toHex(), expected.toHex());

        rig.heater.setNoise({});
        rig.heater.setDoubleReply(false);
        rig.heater.setWrongCode(std::nullopt);
        rig.line->send(request(cmdGetMode));
        QCOMPARE(rig.line->readWhole(6).toHex(), reply(cmdGetMode, 0).toHex());
    }

    // Faults that change when the bytes of a reply are written: the heater's own log gives
    // the time of each write, measured from the arrival of the request's 0x0D.
    void replyTiming_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("splitMs");
        QTest::addColumn<bool>("wireTime");
        QTest::addColumn<int>("requests");     // sent in one write
        QTest::addColumn<QList<int>>("sizes"); // of the writes
        QTest::addColumn<QList<qint64>>("earliestUs");
        // Wire time writes each byte on its own.
        const QList<int> bytewise(6, 1);
        // With wire time the first byte comes 7292 µs after the request's 0x0D, about seven steps
        // of 1041.7 µs, and each further byte one step later.
        const QList<qint64> wire{7292, 8333, 9375, 10417, 11458, 12500};
        // A 150 ms delay gives one 6-byte write at 150000 µs.
        QTest::newRow("delay") << 150 << 0 << false << 1 << QList<int>{6} << QList<qint64>{150000};
        // A 120 ms split writes the first 3 bytes at once and the other 3 bytes 120 ms later.
        QTest::newRow("split") << 0 << 120 << false << 1 << QList<int>{3, 3}
                               << QList<qint64>{0, 120000};
        // Delay and split add up: 100000 µs, then 100000 + 80000 = 180000.
        QTest::newRow("delay and split")
            << 100 << 80 << false << 1 << QList<int>{3, 3} << QList<qint64>{100000, 180000};
        QTest::newRow("wire time") << 0 << 0 << true << 1 << bytewise << wire;
        // The delay moves every byte on by 30000 µs.
        QTest::newRow("wire time with delay")
            << 30 << 0 << true << 1 << bytewise
            << QList<qint64>{37292, 38333, 39375, 40417, 41458, 42500};
        // The split adds 20 ms after the third byte: 10417 + 20000 = 30417 for the fourth.
        QTest::newRow("wire time with split")
            << 0 << 20 << true << 1 << bytewise
            << QList<qint64>{7292, 8333, 9375, 30417, 31458, 32500};
        // The second reply starts one step after the first ends, 12500 + 1042 = 13542, so the two
        // never overlap.
        QTest::newRow("wire time, second reply waits for the first")
            << 0 << 0 << true << 2 << bytewise + bytewise
            << wire + QList<qint64>{13542, 14583, 15625, 16667, 17708, 18750};
    }

    void replyTiming()
    {
        QFETCH(int, delayMs);
        QFETCH(int, splitMs);
        QFETCH(bool, wireTime);
        QFETCH(int, requests);
        QFETCH(QList<int>, sizes);
        QFETCH(QList<qint64>, earliestUs);
        Rig rig;
        QVERIFY(rig.ready());
        rig.heater.setReplyDelayMs(delayMs);
        rig.heater.setSplitReplyMs(splitMs);
        rig.heater.setWireTime(wireTime);
        // All requests go in one write, so any second reply has to queue behind the first.
        rig.line->send(request(cmdGetMode).repeated(requests));
        const QByteArray expected = reply(cmdGetMode, 0).repeated(requests);
        QCOMPARE(rig.line->readWhole(expected.size()).toHex(), expected.toHex());

        // Every offset is measured from the first request, replies to later requests included.
        const qint64 requestUs = rig.heater.received().first().atUs;
        const QList<HeaterRecord> sent = rig.heater.sent();
        QCOMPARE(sent.size(), sizes.size());
        for (qsizetype i = 0; i < sent.size(); ++i) {
            const qint64 offset = sent[i].atUs - requestUs;
            QCOMPARE(sent[i].bytes.size(), sizes[i]);
            // One microsecond of leeway below, kSlackUs above.
            QVERIFY2(offset >= earliestUs[i] - 1 && offset < earliestUs[i] + kSlackUs,
                     qPrintable(QStringLiteral("write %1 at %2 us").arg(i).arg(offset)));
        }

        rig.heater.setReplyDelayMs(0);
        rig.heater.setSplitReplyMs(0);
        rig.heater.setWireTime(false);
        // The log is cleared so the final check shows the reply goes out as one write again.
        rig.heater.clearLog();
        QCOMPARE(rig.exchange(cmdGetMode).toHex(), reply(cmdGetMode, 0).toHex());
        QCOMPARE(rig.heater.sent().size(), 1);
    }

    void valueOverrideReplacesOnlyTheAnswer()
    {
        Rig rig;
        QVERIFY(rig.ready());
        rig.heater.setValueOverride(cmdGetVoltage, 200);
        // An override on a set command changes only the value in the reply; the setting still
        // takes 33, as the read below shows.
        rig.heater.setValueOverride(cmdSetFuelIgnition, 7);
        QCOMPARE(rig.exchange(cmdGetVoltage).toHex(), reply(cmdGetVoltage, 200).toHex());
        QCOMPARE(rig.exchange(cmdSetFuelIgnition, 33).toHex(),
                 reply(cmdSetFuelIgnition, 7).toHex());
        QCOMPARE(rig.exchange(cmdGetFuelIgnition).toHex(), reply(cmdGetFuelIgnition, 33).toHex());

        // nullopt removes the override, and the voltage drifts around its factory centre 150
        // again.
        rig.heater.setValueOverride(cmdGetVoltage, std::nullopt);
        const int voltage = rig.value(cmdGetVoltage);
        QVERIFY2(voltage >= 149 && voltage <= 151, qPrintable(QString::number(voltage)));
    }

    void dropAndRestoreLine()
    {
        Rig rig;
        QVERIFY(rig.ready());
        // devicePath is a link to the slave, and ClientLine opens it through that link.
        const QString device = rig.heater.devicePath();
        auto viaDevice = std::make_unique<ClientLine>(device);
        QVERIFY(viaDevice->isOpen());
        viaDevice->send(request(cmdSetRunTime, 45));
        QCOMPARE(viaDevice->read(6, 1000), reply(cmdSetRunTime, 45));

        rig.heater.dropLine();
        QVERIFY(!rig.heater.lineUp());
        // The open end sees the line drop as a hang-up.
        QVERIFY(viaDevice->hungUp(1000));
        // The old number may soon belong to another pseudo-terminal: the name leads nowhere.
        QVERIFY(rig.heater.slavePath().isEmpty());
        // The link now points outside /dev, so opening it fails.
        QVERIFY(!QFileInfo(device).symLinkTarget().startsWith("/dev/"));
        QVERIFY(!ClientLine(device).isOpen());
        rig.heater.writeRaw(hex("0D")); // goes nowhere, harms nothing

        // The same device path now leads to the new slave. The run time 45 set earlier is still
        // answered, so the heater's state outlasts the drop.
        rig.heater.restoreLine();
        QVERIFY(rig.heater.lineUp());
        QCOMPARE(rig.heater.devicePath(), device);
        QCOMPARE(QFileInfo(device).canonicalFilePath(), rig.heater.slavePath());
        viaDevice = std::make_unique<ClientLine>(device);
        QVERIFY(viaDevice->isOpen());
        viaDevice->send(request(cmdGetRunTime));
        QCOMPARE(viaDevice->readWhole(6), reply(cmdGetRunTime, 45));
    }

    // The heater thread sleeps while nothing happens, whatever state the line is in.
    void idleCostsNoCpu_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("fresh") << "fresh";
        QTest::newRow("a client came and went") << "client";
        QTest::newRow("line dropped") << "dropped";
        QTest::newRow("after a delayed, split reply") << "reply";
    }

    void idleCostsNoCpu()
    {
        QFETCH(QString, before);
        Rig rig;
        QVERIFY(rig.ready());
        // The client closes its end after one exchange and leaves the heater with no reader.
        if (before == "client") {
            rig.exchange(cmdGetMode);
            rig.line.reset();
        } else if (before == "dropped") {
            rig.heater.dropLine();
        } else if (before == "reply") {
            // A delayed, split reply must leave no timer running once it has been sent.
            rig.heater.setReplyDelayMs(20);
            rig.heater.setSplitReplyMs(20);
            QCOMPARE(rig.exchange(cmdGetMode).size(), 6);
        }
        const qint64 cpuBefore = processCpuUs();
        // Over a 300 ms sleep, the whole process may use less than 30 ms of CPU, counting all its
        // threads.
        QThread::msleep(300);
        const qint64 cpuUs = processCpuUs() - cpuBefore;
        QVERIFY2(cpuUs < 30'000, qPrintable(QStringLiteral("%1 us of CPU in 300 ms").arg(cpuUs)));
    }

    // --- The program ---

    // Heaters started together all find their entry in the settings file: each registration
    // reads, edits and replaces the file under a lock, so none writes back a stale copy. The
    // folder is made by the first of them.
    void programsRegisteringTogetherLoseNoEntry()
    {
        constexpr int kPrograms = 6;
        QTemporaryDir dir;
        // In a configuration folder that does not exist yet, as on a first start.
        const QString ini = dir.filePath("config/Calvento.conf");
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 1; i <= kPrograms; ++i) {
            programs.push_back(std::make_unique<QProcess>());
            programs.back()->start(
                QStringLiteral(CALVENTO_BINARY_DIR "/bin/virtual-heater"),
                {"--register", QStringLiteral("COM%1").arg(i), "--settings", ini});
        }
        // Ends every program on any way out of the test, a failed check included.
        const auto ending = qScopeGuard([&programs] {
            for (auto &program : programs) {
                program->terminate();
                program->waitForFinished(5000);
            }
        });
        // Each prints its second line once it has registered.
        for (auto &program : programs) {
            QByteArray printed;
            // Collects output until the second line has come, for each program in turn.
            QTRY_VERIFY_WITH_TIMEOUT((printed += program->readAllStandardOutput()).count('\n') >= 2,
                                     10000);
        }
        const QSettings settings(ini, QSettings::IniFormat);
        QStringList missing;
        // Every COMn key must be present; any missing ones are named in the failure.
        for (int i = 1; i <= kPrograms; ++i) {
            if (!settings.contains(QStringLiteral("Devices/COM%1").arg(i))) {
                missing.append(QStringLiteral("COM%1").arg(i));
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    }

    void programServesAndEndsOnSignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void programServesAndEndsOnSignal()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        const QString ini = dir.filePath("Calvento.conf");
        {
            // Entries already present, Port and Devices/COM3, must survive the registration
            // unchanged.
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue("Port", "COM3");
            settings.setValue("Devices/COM3", "/dev/ttyS0");
        }
        QProcess program;
        program.start(QStringLiteral(CALVENTO_BINARY_DIR "/bin/virtual-heater"),
                      {"--register", "COM7", "--settings", ini});
        QVERIFY(program.waitForStarted(5000));
        // On a failed check the program still ends by signal, so that it removes its folder.
        const auto ending = qScopeGuard([&program] {
            program.terminate();
            program.waitForFinished(5000);
        });
        // The first line is the slave's path, the second the device link, whose canonical path
        // must be that slave.
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine() || program.state() != QProcess::Running,
                                 5000);
        const QString slave = QString::fromLocal8Bit(program.readLine()).trimmed();
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 5000);
        const QString device = QString::fromLocal8Bit(program.readLine()).trimmed();
        QVERIFY2(slave.startsWith("/dev/"), qPrintable(slave));
        QCOMPARE(QFileInfo(device).canonicalFilePath(), slave);

        const QSettings settings(ini, QSettings::IniFormat);
        QCOMPARE(settings.value("Devices/COM7").toString(), device);
        QCOMPARE(settings.value("Devices/COM3").toString(), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(settings.value("Port").toString(), QStringLiteral("COM3"));

        ClientLine line(slave);
        QVERIFY(line.isOpen());
        line.send(hex("FA320F0F4A0D"));
        // Only the code is checked, since the value drifts.
        const auto answer = parse(line.read(6, 2000));
        QVERIFY(answer.has_value());
        QCOMPARE(answer->command, cmdGetMode);

        ::kill(pid_t(program.processId()), signalNumber);
        // Both signals must end the program normally with exit code 0.
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // The folder that held the device link is removed on the way out.
        QVERIFY(!QFileInfo::exists(QFileInfo(device).path()));
    }

    void programRejectsBadOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Each row must end with exit code 2, usage text on stderr and nothing on stdout.
        QTest::newRow("not a port") << QStringList{"--register", "TTY7", "--settings", "x.ini"};
        QTest::newRow("port 0") << QStringList{"--register", "COM0", "--settings", "x.ini"};
        QTest::newRow("settings without register") << QStringList{"--settings", "x.ini"};
        QTest::newRow("unknown option") << QStringList{"--bogus"};
    }

    void programRejectsBadOptions()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        QProcess program;
        // A relative x.ini would be created in this folder, so its absence shows no settings file
        // was written.
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral(CALVENTO_BINARY_DIR "/bin/virtual-heater"), arguments);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        QVERIFY(program.readAllStandardOutput().isEmpty());
        QVERIFY(program.readAllStandardError().contains("Usage: "));
        QVERIFY(!QFileInfo::exists(dir.filePath("x.ini")));
    }
};

QTEST_GUILESS_MAIN(TestVirtualHeater)
#include "tst_virtual_heater.moc"
