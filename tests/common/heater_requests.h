#pragma once

#include "frames.h"
#include "virtual_heater.h"

#include <QList>

// What a read of all settings sends: the begin-read command, then every setting and the fan
// mode.
inline const QList<int> kSettingsRead = {96, 80, 81, 82, 83, 84, 85, 87, 88};

// The argument byte of every request the heater received, in order.
inline QList<int> requestArguments(const VirtualHeater &heater)
{
    QList<int> args;
    for (const HeaterRecord &r : heater.received()) {
        if (r.bytes.size() == 6) {
            args.append(decodeNibbles(std::uint8_t(r.bytes[2]), std::uint8_t(r.bytes[3])));
        }
    }
    return args;
}
