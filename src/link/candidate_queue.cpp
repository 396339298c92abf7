#include "candidate_queue.h"

#include "frames.h"

std::optional<QByteArray> CandidateQueue::append(const QByteArray &arrived)
{
    m_queue.append(arrived);
    if (!arrived.contains(static_cast<char>(kFrameEnd))) {
        return std::nullopt;
    }
    const qsizetype n = std::min(m_queue.size(), kMaxCandidate);
    QByteArray candidate = m_queue.left(n);
    m_queue.remove(0, n);
    return candidate;
}
