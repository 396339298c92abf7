// calvento-cli from process start to exit, against a virtual heater that takes the time a frame
// takes at 9600 baud: "status" (three exchanges) and "settings get" (nine), each set against
// its wire floor (12.5 ms an exchange: 6.25 ms for the request, 6.25 ms for the reply). The
// program's own start-up is timed with "--version", which opens no port. Prints table rows.
// Usage: bench_cli [runs]
#include "bench_stats.h"
#include "virtual_heater.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>

namespace {

constexpr int kRuns = 25;
constexpr int kExitTimeoutMs = 10000;
constexpr double kExchangeFloorMs = 12.5;
constexpr double kOverTheFloorTargetMs = 50;

struct Command
{
    const char *label;
    QStringList arguments;
    int exchanges;
};

QString cliPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/calvento-cli");
}

// Milliseconds from QProcess::start until the program has exited; nothing when it failed.
std::optional<double> runOnce(const QStringList &arguments, const QString &configDir)
{
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    cli.setProcessEnvironment(env);
    QElapsedTimer wall;
    wall.start();
    cli.start(cliPath(), arguments);
    if (!cli.waitForFinished(kExitTimeoutMs) || cli.exitStatus() != QProcess::NormalExit ||
        cli.exitCode() != 0) {
        std::fprintf(stderr, "bench_cli: %s %s failed: %s\n", qPrintable(cliPath()),
                     qPrintable(arguments.join(u' ')), cli.readAllStandardError().constData());
        return std::nullopt;
    }
    return double(wall.nsecsElapsed()) / 1e6;
}

std::optional<double> medianOf(const QStringList &arguments, const QString &configDir, int runs)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        const std::optional<double> ms = runOnce(arguments, configDir);
        if (!ms) {
            return std::nullopt;
        }
        times.append(*ms);
    }
    return medianOf(times);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kRuns;

    VirtualHeater heater;
    QTemporaryDir config;
    if (!heater.start() || !config.isValid()) {
        std::fprintf(stderr, "bench_cli: no virtual heater or no settings folder\n");
        return 1;
    }
    heater.setLogging(false);
    heater.setWireTime(true);

    const std::optional<double> startUp =
        medianOf({QStringLiteral("--version")}, config.path(), runs);
    if (!startUp) {
        return 1;
    }
    printRow(QStringLiteral("calvento-cli --version, start to exit, median of %1").arg(runs),
             *startUp, "ms");

    const QString device = heater.devicePath();
    const Command commands[] = {
        {"status", {QStringLiteral("--device"), device, QStringLiteral("status")}, 3},
        {"settings get",
         {QStringLiteral("--device"), device, QStringLiteral("settings"), QStringLiteral("get")},
         9},
    };
    for (const Command &command : commands) {
        const std::optional<double> total = medianOf(command.arguments, config.path(), runs);
        if (!total) {
            return 1;
        }
        const double floorMs = command.exchanges * kExchangeFloorMs;
        const double overFloor = *total - floorMs;
        printTargetRow(QStringLiteral("calvento-cli %1 at 9600 baud, median of %2 runs")
                           .arg(QLatin1String(command.label))
                           .arg(runs),
                       *total, "ms",
                       QStringLiteral("<= %1 ms").arg(floorMs + kOverTheFloorTargetMs),
                       overFloor <= kOverTheFloorTargetMs);
        printRow(QStringLiteral("  over the wire floor (%1 x %2 ms)")
                     .arg(command.exchanges)
                     .arg(kExchangeFloorMs),
                 overFloor, "ms");
        printRow(QStringLiteral("  over the wire floor and the start-up"), overFloor - *startUp,
                 "ms");
    }
    return 0;
}
