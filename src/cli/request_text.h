#pragma once

#include <QString>
#include <cstdint>

// What a command code asks of the heater, in words and with its code, for the messages:
// "the mode read (code 50)", "the write of fuel_ignition (code 64)". A setting is named as the
// settings file names it.
QString requestText(std::uint8_t code);
