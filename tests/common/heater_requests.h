#pragma once

#include "frames.h"
#include "virtual_heater.h"

#include <QList>

// The argument byte of every request the heater received, in order.
inline QList<int> RequestArguments(const VirtualHeater &heater)
{
    QList<int> args;
    for (const HeaterRecord &r : heater.received()) {
        if (r.bytes.size() == 6) {
            args.append(DecodeNibbles(std::uint8_t(r.bytes[2]), std::uint8_t(r.bytes[3])));
        }
    }
    return args;
}
