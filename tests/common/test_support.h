#pragma once

#include "frames.h"

#include <QByteArray>
#include <ctime>

// CPU time the whole process has used so far, in seconds: what a spinning thread would show.
inline double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline QByteArray ToBytes(const Frame &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size()));
}
