#include "candidate_queue.h"

#include "frames.h"

std::optional<QByteArray> CandidateQueue::append(const QByteArray &arrived)
{
    m_queue.append(arrived);
    if (m_queue.size() > kMaxQueued) {
        // A copy, not a slice: the oversized buffer is given back at once.
        m_queue = QByteArray(m_queue.constData() + m_queue.size() - kMaxQueued, kMaxQueued);
    }
    if (!arrived.contains(static_cast<char>(kFrameEnd))) {
        return std::nullopt;
    }
    const qsizetype n = std::min(m_queue.size(), kMaxCandidate);
    QByteArray candidate = m_queue.left(n);
    m_queue.remove(0, n);
    return candidate;
}
