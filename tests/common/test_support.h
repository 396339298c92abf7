#pragma once

#include "frames.h"

#include <QByteArray>
#include <cstdio>
#include <ctime>
#include <unistd.h>

// CPU time the whole process has used so far, in seconds: what a spinning thread would show.
inline double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Resident memory of this process in MB (second field of /proc/self/statm, in pages).
inline double residentMegabytes()
{
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        [[maybe_unused]] const int read = std::fscanf(statm, "%*s %ld", &pages);
        std::fclose(statm);
    }
    return double(pages) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

inline QByteArray toBytes(const Frame &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size()));
}
