#pragma once

#include "frames.h"

#include <QByteArray>
#include <QtGlobal>
#include <map>
#include <optional>
#include <set>
#include <vector>

// Bytes to be written to the line at a point in time.
struct ScheduledWrite
{
    qint64 dueUs = 0;
    QByteArray bytes;
};

// The faults the virtual heater can show, and how they shape the writes of one reply.
struct HeaterFaults
{
    // At 9600 baud a byte takes ten bit times on the wire.
    static constexpr double kByteUs = 10.0 * 1'000'000.0 / 9600.0;
    static constexpr qint64 kFrameUs = 6250;

    bool silent = false;
    std::set<std::uint8_t> silentTo; // commands never answered, whatever else is set
    int answerOnly = 0; // answer only this request (1-based) since it was set; 0 = every one
    std::optional<std::uint8_t> wrongCode;
    int replyDelayMs = 0;
    QByteArray noise;
    int splitReplyMs = 0;
    bool doubleReply = false;
    bool wireTime = false;
    std::map<std::uint8_t, std::uint8_t> valueOverrides;

    // The reply frame for a request of `command` whose model value is `value`.
    Frame replyFrame(std::uint8_t command, std::uint8_t value) const;

    // The writes that carry `reply` to a request whose last byte arrived at requestUs.
    // The noise goes in the same write as the start of the reply; a split reply is written as
    // noise and the first three bytes, then after the pause the rest. With wire time the
    // heater sees the request one frame time after its arrival and then writes every byte on
    // its own, one byte time apart, never before lineFreeUs (the end of its previous reply).
    std::vector<ScheduledWrite> schedule(const Frame &reply, qint64 requestUs,
                                         qint64 lineFreeUs) const;

private:
    std::vector<QByteArray> parts(const Frame &reply) const;
    std::vector<ScheduledWrite> paced(const std::vector<QByteArray> &parts, qint64 startUs) const;
};
