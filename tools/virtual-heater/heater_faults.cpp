/*
 * Turns one reply frame into timed writes according to the fault settings. replyFrame applies the
 * value overrides and a wrong code. schedule gets the byte pieces from parts and times them either
 * at the set delay and split pause, or, with wire time, byte by byte through paced.
 */
#include "heater_faults.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kUsPerMs = 1000;
constexpr int kSplitAt = 3;

QByteArray toBytes(const Frame &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size()));
}

qint64 byteTimes(qint64 count)
{
    // kByteUs is about 1041.67 µs, so 3 bytes take llround(3125.0) = 3125 µs.
    return qint64(std::llround(double(count) * HeaterFaults::kByteUs));
}

} // namespace

Frame HeaterFaults::replyFrame(std::uint8_t command, std::uint8_t value) const
{
    const auto overridden = valueOverrides.find(command);
    if (overridden != valueOverrides.end()) {
        value = overridden->second;
    }
    return buildReplyFrame(wrongCode.value_or(command), value);
}

std::vector<ScheduledWrite> HeaterFaults::schedule(const Frame &reply, qint64 requestUs,
                                                   qint64 lineFreeUs) const
{
    const std::vector<QByteArray> pieces = parts(reply);
    const qint64 delayUs = qint64(replyDelayMs) * kUsPerMs;
    if (wireTime) {
        // For a request at 0 with no delay, the reply starts at 6250 µs, or later if the previous
        // reply still holds the line.
        return paced(pieces, std::max(requestUs + kFrameUs + delayUs, lineFreeUs));
    }
    std::vector<ScheduledWrite> writes;
    qint64 dueUs = requestUs + delayUs;
    for (const QByteArray &piece : pieces) {
        writes.push_back({dueUs, piece});
        dueUs += qint64(splitReplyMs) * kUsPerMs;
    }
    return writes;
}

std::vector<QByteArray> HeaterFaults::parts(const Frame &reply) const
{
    QByteArray all = noise + toBytes(reply);
    if (doubleReply) {
        all += toBytes(reply);
    }
    if (splitReplyMs <= 0) {
        return {all};
    }
    // The cut falls after the noise and the first three reply bytes. With a doubled reply, the
    // second copy goes entirely into the tail.
    const qsizetype head = noise.size() + kSplitAt;
    return {all.left(head), all.mid(head)};
}

std::vector<ScheduledWrite> HeaterFaults::paced(const std::vector<QByteArray> &pieces,
                                                qint64 startUs) const
{
    std::vector<ScheduledWrite> writes;
    qint64 pieceStartUs = startUs;
    for (const QByteArray &piece : pieces) {
        for (qsizetype i = 0; i < piece.size(); ++i) {
            writes.push_back({pieceStartUs + byteTimes(i + 1), piece.mid(i, 1)});
        }
        // The next piece starts after the due time of this piece's last byte plus the split pause.
        pieceStartUs = writes.back().dueUs + qint64(splitReplyMs) * kUsPerMs;
    }
    return writes;
}
