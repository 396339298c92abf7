#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

// Small helpers shared by the benchmarks: order statistics, process CPU time, resident
// memory and the rows of the table that scripts/bench.sh prints.
inline double percentile(QList<double> values, double fraction)
{
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = qsizetype(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

inline double medianOf(const QList<double> &values)
{
    return percentile(values, 0.5);
}

inline double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU the whole process (every thread) used while something ran, against the wall time it
// took: 100 % is one core kept busy.
struct CpuUse
{
    double cpuSeconds = 0;
    double wallSeconds = 0;

    double percentOfCore() const { return wallSeconds > 0 ? 100.0 * cpuSeconds / wallSeconds : 0; }
};

template <typename Work> CpuUse measureCpu(Work &&work)
{
    QElapsedTimer wall;
    const double before = processCpuSeconds();
    wall.start();
    work();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    return {processCpuSeconds() - before, wallSeconds};
}

// VmRSS of a process in MB, 0 when it cannot be read; "self" for this process.
inline double residentMegabytes(const QString &pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            return fields.size() >= 2 ? fields[1].toDouble() / 1024.0 : 0;
        }
    }
    return 0;
}

// CPU time another process has used so far (user and system, all threads), from
// /proc/PID/stat; a negative value when it cannot be read.
inline double processCpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray text = stat.readAll();
    // The command name may hold spaces; the fields are counted from after its ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return -1;
    }
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

// One row of the table: figure | value | target. A row with a target says whether this run
// met it; a missed target is reported, never turned into a failure.
inline void printRow(const QString &what, double value, const char *unit,
                     const QString &target = QString())
{
    std::printf("| %-64s | %10.3f %-5s | %-26s |\n", qPrintable(what), value, unit,
                qPrintable(target.isEmpty() ? QStringLiteral("-") : target));
    std::fflush(stdout);
}

inline void printTargetRow(const QString &what, double value, const char *unit,
                           const QString &target, bool met)
{
    printRow(what, value, unit,
             target + (met ? QStringLiteral(": met") : QStringLiteral(": MISSED")));
}
