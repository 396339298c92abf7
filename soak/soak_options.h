#pragma once

#include <QStringList>
#include <cstdint>
#include <optional>

// What one soak run is asked to do.
struct SoakOptions
{
    int faultSeconds = 60;  // how long the heater misbehaves
    std::uint32_t seed = 0; // the faults drawn, and the operator's clicks, follow from it
};

// Reads --seconds N and --seed N; without --seed a seed is drawn at random. Prints the usage
// and returns nothing when the command line is wrong.
std::optional<SoakOptions> ParseSoakOptions(const QStringList &arguments);
