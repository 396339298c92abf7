// Round trip over a pseudo-terminal: from SendFrame to the reply latched and the waiting
// GUI thread woken, through the command exchange as the tool uses it. Prints table rows.
// Usage: bench_link [rounds]
#include "bench_stats.h"
#include "command_exchange.h"
#include "heater_commands.h"
#include "port_unit.h"
#include "virtual_heater.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;

    VirtualHeater heater;
    if (!heater.start()) {
        std::fprintf(stderr, "virtual heater did not start\n");
        return 1;
    }
    PortUnit port;
    if (!port.OpenDevice(heater.devicePath())) {
        std::fprintf(stderr, "port did not open\n");
        return 1;
    }
    CommandExchange exchange(port);

    QList<double> roundTripsMs;
    QElapsedTimer clock;
    int failures = 0;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        if (!exchange.ExecuteCommand(cmdGetMode, 0)) {
            ++failures;
            continue;
        }
        roundTripsMs.append(double(clock.nsecsElapsed()) / 1e6);
    }
    if (failures > 0) {
        std::fprintf(stderr, "bench_link: %d of %d exchanges failed\n", failures, rounds);
    }
    printRow(QStringLiteral("round trip SendFrame to exchange returned, median (%1)")
                 .arg(roundTripsMs.size()),
             percentile(roundTripsMs, 0.5), "ms");
    printRow(QStringLiteral("round trip, 99th percentile"), percentile(roundTripsMs, 0.99), "ms");

    // The line goes away: the reader closes its port and retries once a second.
    heater.dropLine();
    idleFor(500);
    const double before = processCpuSeconds();
    idleFor(1000);
    printRow(QStringLiteral("CPU in 1 s while the line is gone (reader reopening)"),
             (processCpuSeconds() - before) * 1000, "ms");
    return failures == rounds ? 1 : 0;
}
