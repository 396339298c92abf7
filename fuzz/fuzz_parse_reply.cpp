// Holds ParseReplyFrame, FrameChecksum and buildReplyFrame against the reference statement
// of the reply rule, for any run of bytes.

#include "frames.h"
#include "reference_reply.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

void checkAgainstReference(const std::uint8_t *data, std::size_t size)
{
    const std::optional<Reply> parsed = ParseReplyFrame(data, size);
    const std::optional<ReferenceReply> expected = referenceAccept(data, size);
    FUZZ_CHECK(parsed.has_value() == expected.has_value());
    if (parsed) {
        FUZZ_CHECK(parsed->command == expected->command);
        FUZZ_CHECK(parsed->value == expected->value);
    }
}

// Random bytes rarely carry a matching checksum, so the input's bytes are also framed as a
// reply with the reference checksum: that drives the accepting path with any command and any
// value, including every sum that lands on 0D.
void checkFramedPayload(const std::uint8_t *data, std::size_t size)
{
    if (size < 3) {
        return;
    }
    std::array<std::uint8_t, 6> frame{0xFC, data[0], data[1], data[2], 0, 0x0D};
    frame[4] = static_cast<std::uint8_t>(referenceChecksum(frame.data()));
    checkAgainstReference(frame.data(), frame.size());

    // The same frame with the end byte standing in for the checksum must never pass, whatever
    // the sum: a carriage return can only end a frame.
    frame[4] = 0x0D;
    FUZZ_CHECK(!ParseReplyFrame(frame.data(), frame.size()).has_value());
}

void checkChecksum(const std::uint8_t *data, std::size_t size)
{
    if (size < 4) {
        return;
    }
    FUZZ_CHECK(FrameChecksum(data) == referenceChecksum(data));
}

// What the virtual heater sends must be accepted and read back unchanged.
void checkBuiltReply(const std::uint8_t *data, std::size_t size)
{
    if (size < 2) {
        return;
    }
    const Frame built = buildReplyFrame(data[0], data[1]);
    const std::optional<ReferenceReply> expected = referenceAccept(built.data(), built.size());
    FUZZ_CHECK(expected.has_value());
    FUZZ_CHECK(expected->command == data[0]);
    FUZZ_CHECK(expected->value == data[1]);
    checkAgainstReference(built.data(), built.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkAgainstReference(data, size);
    checkFramedPayload(data, size);
    checkChecksum(data, size);
    checkBuiltReply(data, size);
    return 0;
}
