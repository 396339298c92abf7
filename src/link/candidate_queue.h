#pragma once

#include <QByteArray>
#include <optional>

// Forms reply candidates from the bytes the line delivers, the way the reader sees them:
// a candidate is formed only when a carriage return arrives, and it is every byte queued
// at that moment, at most 255. Bytes beyond the 255 stay queued and lead the next
// candidate, which waits for the next carriage return to arrive.
//
// The queue is bounded as a serial driver's receive buffer is: a line that floods it keeps
// only its newest kMaxQueued bytes, so memory stays flat and the backlog a flood leaves
// behind drains within a few candidates once the heater answers again.
class CandidateQueue
{
public:
    static constexpr qsizetype kMaxCandidate = 255;
    static constexpr qsizetype kMaxQueued = 2048;

    // Appends what has just arrived; returns the candidate when a carriage return was
    // among it.
    std::optional<QByteArray> append(const QByteArray &arrived);

    qsizetype queued() const { return m_queue.size(); }
    void clear() { m_queue.clear(); }

private:
    QByteArray m_queue;
};
