#pragma once

#include "virtual_heater.h"

#include <QList>
#include <QStringList>
#include <array>

// What reached the heater over the wire. Every run of bytes the heater received (runs end at
// each carriage return) must be one whole request frame whose command code is one of the
// tool's commands; anything else is counted as outside the set and a few are kept to show.
class WireCheck
{
public:
    static constexpr int kExamplesKept = 10;

    void check(const QList<HeaterRecord> &received);

    quint64 frames() const { return m_frames; }
    quint64 outsideTheSet() const { return m_outside; }
    const QStringList &examples() const { return m_examples; }
    // "code:count" for every code received, in rising order of code.
    QString codeCounts() const;

private:
    static bool isKnownRequest(const QByteArray &run);

    std::array<quint64, 256> m_codes{};
    quint64 m_frames = 0;
    quint64 m_outside = 0;
    QStringList m_examples;
};
