#pragma once

#include <QByteArray>
#include <optional>

// Forms reply candidates from the bytes the line delivers, the way the reader sees them:
// a candidate is formed only when a carriage return arrives, and it is every byte queued
// at that moment, at most 255. Bytes beyond the 255 stay queued and lead the next
// candidate, which waits for the next carriage return to arrive.
class CandidateQueue
{
public:
    static constexpr qsizetype kMaxCandidate = 255;

    // Appends what has just arrived; returns the candidate when a carriage return was
    // among it.
    std::optional<QByteArray> append(const QByteArray &arrived);

    qsizetype queued() const { return m_queue.size(); }
    void clear() { m_queue.clear(); }

private:
    QByteArray m_queue;
};
