// The main window, offscreen and shown, linked in-process to a virtual heater over a real
// pseudo-terminal: the turnaround from a reply to the next request, a link attempt at wire
// speed, the CPU of an exchange waiting on a silent heater (beside a busy-waiting copy of it),
// and the CPU of linked polling. Prints table rows; a missed target is a figure, not a failure.
// Usage: bench_window [polling-seconds]
#include "bench_stats.h"
#include "busy_wait_exchange.h"
#include "find_control.h"
#include "frame_trace.h"
#include "heater_commands.h"
#include "tform1.h"
#include "virtual_heater.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kLinkAttempts = 100;
constexpr int kWireAttempts = 10;
constexpr int kSilentWaits = 5;
// A link attempt against an answering heater whose cabin fan mode matches the selected radio
// button: mode, five components off, voltage, temperature, the settings read (begin, seven
// settings, fan mode), then the first poll of the mode.
constexpr int kExchangesPerLinkAttempt = 18;
// A request and a reply, six bytes each, ten bit times a byte at 9600 baud.
constexpr double kWireExchangeMs = 12.5;

constexpr double kTurnaroundTargetMs = 0.5;
constexpr double kCpuTargetPercent = 1.0;
constexpr double kWireRatioTarget = 1.10;

void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void setFanMode(VirtualHeater &heater, std::uint8_t fanMode)
{
    HeaterState state = heater.state();
    state.fanMode = fanMode;
    heater.setState(state);
}

// A tick of Timer1 with no link: the attempt, and once it succeeds, the first poll.
void linkAttempt(TForm1 &form)
{
    form.setConnectedForTest(false);
    form.Timer1Timer();
}

// Pairs each reply the heater wrote (in one write, so its time is the last byte's) with the
// first request that arrived after it.
void appendTurnarounds(const QList<HeaterRecord> &sent, const QList<HeaterRecord> &received,
                       QList<double> &turnaroundsMs)
{
    qsizetype next = 0;
    for (const HeaterRecord &reply : sent) {
        while (next < received.size() && received[next].atUs < reply.atUs) {
            ++next;
        }
        if (next == received.size()) {
            return;
        }
        turnaroundsMs.append(double(received[next].atUs - reply.atUs) / 1000.0);
    }
}

QList<double> measureTurnarounds(VirtualHeater &heater, TForm1 &form)
{
    linkAttempt(form); // the first attempt after opening the port is not counted
    QList<double> turnaroundsMs;
    int incomplete = 0;
    for (int i = 0; i < kLinkAttempts; ++i) {
        heater.clearLog();
        linkAttempt(form);
        const QList<HeaterRecord> sent = heater.sent();
        const QList<HeaterRecord> received = heater.received();
        if (!form.isConnected() || sent.size() != kExchangesPerLinkAttempt ||
            received.size() != kExchangesPerLinkAttempt) {
            ++incomplete;
        }
        appendTurnarounds(sent, received, turnaroundsMs);
    }
    if (incomplete > 0) {
        std::fprintf(stderr,
                     "bench_window: %d of %d link attempts were not %d answered "
                     "exchanges\n",
                     incomplete, kLinkAttempts, kExchangesPerLinkAttempt);
    }
    return turnaroundsMs;
}

// The same link attempts without and with a frame trace: the trace must not change what the
// heater sees.
void benchTurnaround(VirtualHeater &heater, TForm1 &form)
{
    const QList<double> plain = measureTurnarounds(heater, form);
    const double median = medianOf(plain);
    printTargetRow(QStringLiteral("turnaround, reply's last byte to next request, median (%1)")
                       .arg(plain.size()),
                   median, "ms", QStringLiteral("< %1 ms").arg(kTurnaroundTargetMs),
                   median < kTurnaroundTargetMs);
    printRow(QStringLiteral("turnaround, 99th percentile (%1 link attempts)").arg(kLinkAttempts),
             percentile(plain, 0.99), "ms");

    QTemporaryDir folder;
    FrameTrace trace;
    form.portUnit().ClosePort();
    form.portUnit().setTrace(&trace);
    if (!trace.open(folder.filePath(QStringLiteral("trace.txt")), nullptr) ||
        !form.portUnit().OpenDevice(heater.devicePath())) {
        std::fprintf(stderr, "bench_window: cannot trace\n");
        return;
    }
    const QList<double> traced = measureTurnarounds(heater, form);
    form.portUnit().ClosePort();
    form.portUnit().setTrace(nullptr);
    form.portUnit().OpenDevice(heater.devicePath());
    const double tracedMedian = medianOf(traced);
    printRow(QStringLiteral("turnaround with --trace, median (%1)").arg(traced.size()),
             tracedMedian, "ms");
    const double ratio = tracedMedian / median;
    printTargetRow(QStringLiteral("turnaround with --trace / without, medians"), ratio, "x",
                   QStringLiteral("<= 1.10 x"), ratio <= 1.10);
}

// The time the heater held each exchange: from a request's arrival to the last byte of the
// reply to it, the last byte written before the next request arrived.
double heaterSideMs(const QList<HeaterRecord> &sent, const QList<HeaterRecord> &received)
{
    double totalMs = 0;
    qsizetype nextByte = 0;
    for (qsizetype i = 0; i < received.size(); ++i) {
        const qint64 nextRequestUs =
            i + 1 < received.size() ? received[i + 1].atUs : std::numeric_limits<qint64>::max();
        qint64 lastByteUs = received[i].atUs;
        while (nextByte < sent.size() && sent[nextByte].atUs < nextRequestUs) {
            lastByteUs = sent[nextByte++].atUs;
        }
        totalMs += double(lastByteUs - received[i].atUs) / 1000.0;
    }
    return totalMs;
}

void benchWireTime(VirtualHeater &heater, TForm1 &form)
{
    heater.setWireTime(true);
    QList<double> attemptsMs;
    QList<double> heaterMs;
    QList<double> exchanges;
    for (int i = 0; i < kWireAttempts; ++i) {
        heater.clearLog();
        QElapsedTimer clock;
        clock.start();
        linkAttempt(form);
        attemptsMs.append(double(clock.nsecsElapsed()) / 1e6);
        heaterMs.append(heaterSideMs(heater.sent(), heater.received()));
        exchanges.append(double(heater.receivedCommands().size()));
    }
    heater.setWireTime(false);

    const double attemptMs = medianOf(attemptsMs);
    const double floorMs = medianOf(exchanges) * kWireExchangeMs;
    const double ratio = attemptMs / floorMs;
    printRow(
        QStringLiteral("link attempt with 9600 baud wire time, median of %1").arg(kWireAttempts),
        attemptMs, "ms");
    printRow(QStringLiteral("  of which the heater: requests in to last reply bytes out"),
             medianOf(heaterMs), "ms");
    printRow(QStringLiteral("wire floor, %1 exchanges x %2 ms")
                 .arg(medianOf(exchanges))
                 .arg(kWireExchangeMs),
             floorMs, "ms");
    printTargetRow(QStringLiteral("link attempt / wire floor"), ratio, "x",
                   QStringLiteral("<= %1").arg(kWireRatioTarget, 0, 'f', 2),
                   ratio <= kWireRatioTarget);
}

// The tool's exchange and the busy-waiting copy take turns against the same silent heater,
// so both see the same machine and the same three 300 ms answer periods.
void benchSilentWait(VirtualHeater &heater, TForm1 &form)
{
    heater.setSilent(true);
    // The first silent exchange takes the window out of the linked state (and stops the blink
    // timer); it is not counted, so every measured wait sees the same window.
    form.ExecuteCommand(cmdGetMode, 0);

    BusyWaitExchange busy(form.portUnit());
    QList<double> toolPercent;
    QList<double> toolWallMs;
    QList<double> busyPercent;
    QList<double> busyWallMs;
    for (int i = 0; i < kSilentWaits; ++i) {
        const CpuUse tool = measureCpu([&] { form.ExecuteCommand(cmdGetMode, 0); });
        const CpuUse naive = measureCpu([&] { busy.ExecuteCommand(cmdGetMode, 0); });
        toolPercent.append(tool.percentOfCore());
        toolWallMs.append(tool.wallSeconds * 1000);
        busyPercent.append(naive.percentOfCore());
        busyWallMs.append(naive.wallSeconds * 1000);
    }
    heater.setSilent(false);

    const double toolCpu = medianOf(toolPercent);
    const double busyCpu = medianOf(busyPercent);
    printTargetRow(QStringLiteral("CPU, exchange waiting on a silent heater (%1 ms, median of %2)")
                       .arg(medianOf(toolWallMs), 0, 'f', 0)
                       .arg(kSilentWaits),
                   toolCpu, "%core", QStringLiteral("< %1 % of a core").arg(kCpuTargetPercent),
                   toolCpu < kCpuTargetPercent);
    printRow(QStringLiteral("CPU, same wait as a busy wait, same heater (%1 ms, median of %2)")
                 .arg(medianOf(busyWallMs), 0, 'f', 0)
                 .arg(kSilentWaits),
             busyCpu, "%core");
    printRow(QStringLiteral("CPU ratio, busy wait / the tool's wait"),
             toolCpu > 0 ? busyCpu / toolCpu : 0, "x");
}

void benchPolling(VirtualHeater &heater, TForm1 &form, int seconds)
{
    QTimer *timer1 = findControl<QTimer>(form, "Timer1");
    linkAttempt(form);
    heater.clearLog();
    timer1->start();
    const CpuUse use = measureCpu([&] { idleFor(seconds * 1000); });
    timer1->stop();
    const qsizetype polls = heater.receivedCommands().size();
    if (!form.isConnected()) {
        std::fprintf(stderr, "bench_window: the link was lost during polling\n");
    }
    printTargetRow(QStringLiteral("CPU, %1 s of linked polling (%2 polls)").arg(seconds).arg(polls),
                   use.percentOfCore(), "%core",
                   QStringLiteral("< %1 % of a core").arg(kCpuTargetPercent),
                   use.percentOfCore() < kCpuTargetPercent);
}

// Five seconds of noise at pty speed while the window polls: memory before and after, and
// how long after the noise the link is back.
void benchFlood(VirtualHeater &heater, TForm1 &form)
{
    QTimer *timer1 = findControl<QTimer>(form, "Timer1");
    timer1->start();
    idleFor(3000);
    const double before = residentMegabytes(QStringLiteral("self"));
    heater.setFlood(true);
    idleFor(5000);
    heater.setFlood(false);
    const double after = residentMegabytes(QStringLiteral("self"));
    QElapsedTimer sinceFlood;
    sinceFlood.start();
    // The link was lost under the noise; it counts as back once a tick has linked again.
    while (form.isConnected() && sinceFlood.elapsed() < 5000) {
        idleFor(10);
    }
    while (!form.isConnected() && sinceFlood.elapsed() < 60000) {
        idleFor(10);
    }
    timer1->stop();
    printRow(QStringLiteral("resident memory before 5 s of noise at pty speed"), before, "MB");
    printTargetRow(QStringLiteral("resident memory after it"), after, "MB",
                   QStringLiteral("< before + 5 MB"), after < before + 5);
    printTargetRow(QStringLiteral("link back after the noise"), double(sinceFlood.elapsed()) / 1000,
                   "s", QStringLiteral("< 10 s"),
                   form.isConnected() && sinceFlood.elapsed() < 10000);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pollingSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

    // The window's tests never write settings, and neither does this; the folder makes sure.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

    VirtualHeater heater;
    if (!heater.start()) {
        std::fprintf(stderr, "bench_window: the virtual heater did not start\n");
        return 1;
    }
    setFanMode(heater, 0);

    // Shown, like the tool: updates of the controls cost their repaints here too.
    TForm1 form;
    form.show();
    idleFor(200);
    if (!form.portUnit().OpenDevice(heater.devicePath())) {
        std::fprintf(stderr, "bench_window: the port did not open\n");
        return 1;
    }

    benchTurnaround(heater, form);
    benchWireTime(heater, form);
    benchSilentWait(heater, form);
    benchPolling(heater, form, pollingSeconds);
    benchFlood(heater, form);
    return 0;
}
