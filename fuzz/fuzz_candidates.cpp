// Holds CandidateQueue, and the latch the reader drives with its candidates, against a plain
// model of the reader for any byte stream cut into any chunks.
//
// Input: byte 0 gives the number of chunk lengths, k = (byte 0 & 0x0F) + 1; then k lengths of
// two bytes each (little-endian, modulo 512, so a chunk may be empty or longer than 255);
// the rest is the stream, cut into chunks by those lengths in turn until it runs out.

#include "candidate_queue.h"
#include "frames.h"
#include "reference_reply.h"
#include "reply_latch.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kModelMaxCandidate = 255;
constexpr std::size_t kModelMaxQueued = 2048;
constexpr std::size_t kMaxChunk = 512;

// The reader as plainly as it can be put: queue what arrives, keeping only the newest 2048
// bytes; when a chunk holds a carriage return, the candidate is the first min(queued, 255)
// bytes. Each candidate clears the latch; a candidate the reference rule accepts sets it.
class ReaderModel
{
public:
    std::optional<Bytes> arrive(const Bytes &chunk)
    {
        m_queue.insert(m_queue.end(), chunk.begin(), chunk.end());
        while (m_queue.size() > kModelMaxQueued) {
            m_queue.pop_front();
            ++m_dropped;
        }
        bool hasEnd = false;
        for (std::uint8_t byte : chunk) {
            if (byte == 0x0D) {
                hasEnd = true;
            }
        }
        if (!hasEnd) {
            return std::nullopt;
        }
        const std::size_t n = std::min(m_queue.size(), kModelMaxCandidate);
        Bytes candidate(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(n));
        m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(n));

        m_ready = false;
        if (const auto reply = referenceAccept(candidate.data(), candidate.size())) {
            m_command = reply->command;
            m_value = reply->value;
            m_ready = true;
        }
        return candidate;
    }

    std::size_t queued() const { return m_queue.size(); }
    std::size_t dropped() const { return m_dropped; }
    bool ready() const { return m_ready; }
    unsigned command() const { return m_command; }
    unsigned value() const { return m_value; }

private:
    std::deque<std::uint8_t> m_queue;
    std::size_t m_dropped = 0; // the oldest bytes of an overflowing queue
    bool m_ready = false;
    unsigned m_command = 0;
    unsigned m_value = 0;
};

std::vector<Bytes> splitInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return {};
    }
    std::size_t pos = 1;
    std::vector<std::size_t> lengths;
    const std::size_t wanted = (data[0] & 0x0F) + 1u;
    while (lengths.size() < wanted && pos + 2 <= size) {
        lengths.push_back((data[pos] | (std::size_t(data[pos + 1]) << 8)) % kMaxChunk);
        pos += 2;
    }
    std::vector<Bytes> chunks;
    if (lengths.empty()) {
        chunks.emplace_back(data + pos, data + size);
        return chunks;
    }
    std::size_t cycleTaken = 0;
    for (std::size_t i = 0; pos < size; ++i) {
        const std::size_t n = std::min(lengths[i % lengths.size()], size - pos);
        chunks.emplace_back(data + pos, data + pos + n);
        pos += n;
        cycleTaken += n;
        // A full round of empty lengths would never finish: the rest goes as one chunk.
        if ((i + 1) % lengths.size() == 0) {
            if (cycleTaken == 0) {
                chunks.emplace_back(data + pos, data + size);
                break;
            }
            cycleTaken = 0;
        }
    }
    return chunks;
}

bool containsEnd(const Bytes &chunk)
{
    return std::find(chunk.begin(), chunk.end(), std::uint8_t(0x0D)) != chunk.end();
}

class Harness
{
public:
    void feed(const Bytes &chunk)
    {
        m_fed.insert(m_fed.end(), chunk.begin(), chunk.end());
        const QByteArray arrived(reinterpret_cast<const char *>(chunk.data()),
                                 qsizetype(chunk.size()));
        const std::optional<QByteArray> candidate = m_queue.append(arrived);
        const std::optional<Bytes> expected = m_model.arrive(chunk);

        FUZZ_CHECK(candidate.has_value() == containsEnd(chunk));
        FUZZ_CHECK(candidate.has_value() == expected.has_value());
        if (candidate) {
            const auto *bytes = reinterpret_cast<const std::uint8_t *>(candidate->constData());
            const Bytes got(bytes, bytes + candidate->size());
            FUZZ_CHECK(got.size() <= kModelMaxCandidate);
            FUZZ_CHECK(got == *expected);
            m_taken.insert(m_taken.end(), got.begin(), got.end());
            latch(got);
        }
        FUZZ_CHECK(std::size_t(m_queue.queued()) == m_model.queued());
        FUZZ_CHECK(std::size_t(m_queue.queued()) <= kModelMaxQueued);
        FUZZ_CHECK(m_taken.size() + std::size_t(m_queue.queued()) + m_model.dropped() ==
                   m_fed.size());
        FUZZ_CHECK(m_latch.ready() == m_model.ready());
        FUZZ_CHECK(m_latch.command() == m_model.command());
        FUZZ_CHECK(m_latch.value() == m_model.value());
    }

    // Carriage returns alone bring out whatever is still queued, so that nothing the queue
    // holds escapes the count: every byte fed must come out once, in order, but for the
    // oldest bytes of an overflow.
    void drainAndCheckConservation()
    {
        const Bytes end{0x0D};
        // A sound queue empties within a few rounds; the bound keeps a faulty one from looping.
        const qsizetype rounds = m_queue.queued() + 1;
        for (qsizetype i = 0; i < rounds && m_queue.queued() > 0; ++i) {
            feed(end);
        }
        FUZZ_CHECK(m_queue.queued() == 0);
        FUZZ_CHECK(m_taken.size() + m_model.dropped() == m_fed.size());
        if (m_model.dropped() == 0) {
            FUZZ_CHECK(m_taken == m_fed);
        }
    }

private:
    // What the reader does with a candidate.
    void latch(const Bytes &candidate)
    {
        m_latch.clearReady();
        if (const auto reply = ParseReplyFrame(candidate.data(), candidate.size())) {
            m_latch.publish(reply->command, reply->value);
        }
    }

    CandidateQueue m_queue;
    ReplyLatch m_latch;
    ReaderModel m_model;
    Bytes m_fed;
    Bytes m_taken;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Harness harness;
    for (const Bytes &chunk : splitInput(data, size)) {
        harness.feed(chunk);
    }
    harness.drainAndCheckConservation();
    return 0;
}
