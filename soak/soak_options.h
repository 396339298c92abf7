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

// Reads --seconds N and --seed N; without --seed a seed is drawn at random. Returns nothing
// after --help, --version or a wrong command line, having printed what it should and set the
// status the soak exits with.
std::optional<SoakOptions> parseSoakOptions(const QStringList &arguments, int &exitStatus);
