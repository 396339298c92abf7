#pragma once

#include <QList>
#include <algorithm>
#include <cstdio>
#include <ctime>

// Small helpers shared by the benchmarks: order statistics and process CPU time.
inline double Percentile(QList<double> values, double fraction)
{
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = qsizetype(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

inline double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline void PrintRow(const char *what, double value, const char *unit, const char *target)
{
    std::printf("| %-58s | %10.3f %-4s | %-14s |\n", what, value, unit, target);
}
