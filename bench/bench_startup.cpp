// Start-up of the real tool, offscreen, with a private settings folder whose Devices entry
// COM1 points at an in-process virtual heater: the time from launch to the window shown (the
// 255-port probe and the opening of the port run before show() returns), and the resident
// memory once the tool has linked and polled. Prints table rows.
// Usage: bench_startup [starts]
#include "bench_stats.h"
#include "heater_commands.h"
#include "virtual_heater.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <optional>

namespace {

constexpr int kStarts = 5;
constexpr int kShownTimeoutMs = 10000;
constexpr int kLinkTimeoutMs = 10000;
constexpr int kExitTimeoutMs = 5000;
// The link attempt is 18 exchanges; two more are polls of the ticks after it.
constexpr qsizetype kRequestsBeforeMemory = 20;

constexpr double kShownTargetMs = 500;
constexpr double kResidentTargetMb = 60;

struct StartFigures
{
    double launchToShownMs = 0; // from QProcess::start to the line read here
    double mainToShownMs = 0;   // as the tool reports it, from the first line of main()
    double residentMb = 0;
};

QString toolPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/calvento");
}

// Reads the tool's "shown <ms>" line; the time it arrived is the launch-to-shown time.
std::optional<double> readShownLine(QProcess &tool)
{
    QElapsedTimer waited;
    waited.start();
    while (!tool.canReadLine()) {
        if (waited.elapsed() > kShownTimeoutMs || !tool.waitForReadyRead(kShownTimeoutMs)) {
            return std::nullopt;
        }
    }
    const QList<QByteArray> fields = tool.readLine().trimmed().split(' ');
    bool ok = false;
    const double ms = fields.size() == 2 && fields[0] == "shown" ? fields[1].toDouble(&ok) : 0;
    return ok ? std::optional<double>(ms) : std::nullopt;
}

bool waitForPolls(const VirtualHeater &heater)
{
    QElapsedTimer waited;
    waited.start();
    while (heater.receivedCommands().size() < kRequestsBeforeMemory) {
        if (waited.elapsed() > kLinkTimeoutMs) {
            return false;
        }
        QThread::msleep(20);
    }
    return heater.receivedCommands().contains(cmdGetVoltage);
}

void stopTool(QProcess &tool)
{
    ::kill(pid_t(tool.processId()), SIGTERM);
    if (!tool.waitForFinished(kExitTimeoutMs)) {
        std::fprintf(stderr, "bench_startup: the tool did not end on SIGTERM; killed\n");
        tool.kill();
        tool.waitForFinished(kExitTimeoutMs);
    }
}

std::optional<StartFigures> startOnce()
{
    VirtualHeater heater;
    QTemporaryDir config;
    if (!heater.start() || !config.isValid()) {
        std::fprintf(stderr, "bench_startup: no virtual heater or no settings folder\n");
        return std::nullopt;
    }
    QSettings(config.filePath(QStringLiteral("Calvento.conf")), QSettings::IniFormat)
        .setValue(QStringLiteral("Devices/COM1"), heater.devicePath());

    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CALVENTO_REPORT_SHOWN"), QStringLiteral("1"));
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    QElapsedTimer launch;
    launch.start();
    tool.start(toolPath(), {});
    const std::optional<double> mainToShown = readShownLine(tool);
    const double launchToShown = double(launch.nsecsElapsed()) / 1e6;
    if (!mainToShown) {
        std::fprintf(stderr, "bench_startup: %s reported no \"shown\" line\n",
                     qPrintable(toolPath()));
        stopTool(tool);
        return std::nullopt;
    }
    if (!waitForPolls(heater)) {
        std::fprintf(stderr, "bench_startup: the tool did not link and poll\n");
        stopTool(tool);
        return std::nullopt;
    }
    const double residentMb = residentMegabytes(QString::number(tool.processId()));
    stopTool(tool);
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::fprintf(stderr, "bench_startup: the tool ended with status %d\n", tool.exitCode());
    }
    return StartFigures{launchToShown, *mainToShown, residentMb};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : kStarts;

    QList<double> launchToShown;
    QList<double> mainToShown;
    QList<double> resident;
    for (int i = 0; i < starts; ++i) {
        const std::optional<StartFigures> figures = startOnce();
        if (!figures) {
            continue;
        }
        launchToShown.append(figures->launchToShownMs);
        mainToShown.append(figures->mainToShownMs);
        resident.append(figures->residentMb);
    }
    if (launchToShown.isEmpty()) {
        return 1;
    }

    const double shownMs = medianOf(launchToShown);
    const double residentMb = medianOf(resident);
    printTargetRow(QStringLiteral("start to window shown, 255-port probe, median of %1")
                       .arg(launchToShown.size()),
                   shownMs, "ms", QStringLiteral("< %1 ms").arg(kShownTargetMs),
                   shownMs < kShownTargetMs);
    printRow(QStringLiteral("  of which from the first line of main()"), medianOf(mainToShown),
             "ms");
    printTargetRow(
        QStringLiteral("resident memory, linked and polling, median of %1").arg(resident.size()),
        residentMb, "MB", QStringLiteral("< %1 MB").arg(kResidentTargetMb),
        residentMb < kResidentTargetMb);
    return launchToShown.size() == starts ? 0 : 1;
}
