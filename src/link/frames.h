#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The 6-byte frames spoken with the heater's controller.
//
// Request (tool to heater): FA, command, (arg << 4) | 0F, (arg & F0) | 0F, checksum, 0D.
// Reply (heater to tool):   FC, command, value low nibble in the high half,
//                           value high nibble in the high half, checksum, 0D.

using Frame = std::array<std::uint8_t, 6>;

inline constexpr std::uint8_t kRequestStart = 0xFA;
inline constexpr std::uint8_t kReplyStart = 0xFC;
inline constexpr std::uint8_t kFrameEnd = 0x0D;
inline constexpr std::size_t kFrameLength = 6;

struct Reply
{
    std::uint8_t command = 0;
    std::uint8_t value = 0;
    friend bool operator==(const Reply &, const Reply &) = default;
};

// Sum of bytes 0..3 modulo 256. A sum equal to the end byte 0x0D is sent as its inverse 0xF2,
// so that a carriage return can only ever stand at the end of a frame.
std::uint8_t FrameChecksum(const std::uint8_t *firstFour);

void BuildRequestFrame(std::uint8_t command, std::uint8_t argument, Frame &frame);
Frame BuildRequestFrame(std::uint8_t command, std::uint8_t argument);

// Accepts a run of bytes only if it is exactly one valid reply frame; anything else,
// including a valid frame with a byte before or after it, is rejected whole.
std::optional<Reply> ParseReplyFrame(const std::uint8_t *data, std::size_t length);

// Builds the reply the heater would send; used by the virtual heater and by tests.
Frame buildReplyFrame(std::uint8_t command, std::uint8_t value);

// The nibble coding shared by requests and replies: value = (b2 >> 4) | (b3 & F0).
inline std::uint8_t decodeNibbles(std::uint8_t b2, std::uint8_t b3)
{
    return static_cast<std::uint8_t>((b2 >> 4) | (b3 & 0xF0));
}
