/*
 * Builds 6-byte request and reply frames and checks replies; the two kinds differ only in their
 * start byte, and both carry the value split over bytes 2 and 3, with the low halves set to 0F.
 */
#include "frames.h"

std::uint8_t FrameChecksum(const std::uint8_t *firstFour)
{
    // For example, FA 32 0F 0F adds up to 0x14A, which is kept as 4A.
    const auto sum =
        static_cast<std::uint8_t>(firstFour[0] + firstFour[1] + firstFour[2] + firstFour[3]);
    return sum == kFrameEnd ? static_cast<std::uint8_t>(~kFrameEnd) : sum;
}

namespace {

Frame encode(std::uint8_t start, std::uint8_t command, std::uint8_t payload, std::uint8_t lowHalf)
{
    Frame frame{};
    frame[0] = start;
    frame[1] = command;
    // For example, argument 0x5A gives byte 2 = AF and byte 3 = 5F; decodeNibbles then yields 0A |
    // 50 = 5A.
    frame[2] = static_cast<std::uint8_t>(((payload << 4) & 0xFF) | lowHalf);
    frame[3] = static_cast<std::uint8_t>((payload & 0xF0) | lowHalf);
    frame[4] = FrameChecksum(frame.data());
    frame[5] = kFrameEnd;
    return frame;
}

} // namespace

void BuildRequestFrame(std::uint8_t command, std::uint8_t argument, Frame &frame)
{
    frame = encode(kRequestStart, command, argument, 0x0F);
}

Frame BuildRequestFrame(std::uint8_t command, std::uint8_t argument)
{
    return encode(kRequestStart, command, argument, 0x0F);
}

Frame buildReplyFrame(std::uint8_t command, std::uint8_t value)
{
    return encode(kReplyStart, command, value, 0x0F);
}

std::optional<Reply> ParseReplyFrame(const std::uint8_t *data, std::size_t length)
{
    // The length is checked before any byte is read.
    if (length != kFrameLength || data[0] != kReplyStart || data[5] != kFrameEnd ||
        data[4] != FrameChecksum(data)) {
        return std::nullopt;
    }
    return Reply{data[1], decodeNibbles(data[2], data[3])};
}
