/*
 * Each received run is rebuilt as a request frame and compared byte for byte. Matches are counted
 * in total and per command code; any other run is counted as outside, and the first ten are kept
 * as spaced hex.
 */
#include "wire_check.h"

#include "frames.h"
#include "heater_commands.h"

#include <algorithm>

bool WireCheck::isKnownRequest(const QByteArray &run)
{
    // A run of the wrong length is rejected before any byte is indexed.
    if (run.size() != qsizetype(kFrameLength)) {
        return false;
    }
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(run.constData());
    // Rebuilding the frame from its code and argument checks start, coding, sum and end at once.
    const Frame rebuilt = BuildRequestFrame(bytes[1], decodeNibbles(bytes[2], bytes[3]));
    return std::equal(rebuilt.cbegin(), rebuilt.cend(), bytes) && isHeaterCommand(bytes[1]);
}

void WireCheck::check(const QList<HeaterRecord> &received)
{
    for (const HeaterRecord &record : received) {
        if (isKnownRequest(record.bytes)) {
            ++m_frames;
            ++m_codes[std::uint8_t(record.bytes[1])];
            continue;
        }
        ++m_outside;
        // Once ten examples are kept, later outside runs are still counted but no longer stored.
        if (m_examples.size() < kExamplesKept) {
            m_examples.append(QString::fromLatin1(record.bytes.toHex(' ')));
        }
    }
}

QString WireCheck::codeCounts() const
{
    QStringList parts;
    // Codes are walked from 0 to 255, so the text comes out in rising order, such as "3:12 7:4".
    for (std::size_t code = 0; code < m_codes.size(); ++code) {
        if (m_codes[code] > 0) {
            parts.append(QStringLiteral("%1:%2").arg(code).arg(m_codes[code]));
        }
    }
    return parts.join(QLatin1Char(' '));
}
