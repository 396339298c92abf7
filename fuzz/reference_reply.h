#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

// The acceptance rule for a reply, written out once more from its plain statement and on
// purpose without any of the link library's code, so the fuzz targets can hold the library
// against it: exactly 6 bytes, FC first, 0D last, byte 4 the sum of bytes 0..3 modulo 256
// (a sum of 0D travels as F2); command = byte 1; value = (b2 >> 4) | (b3 & F0).
struct ReferenceReply
{
    unsigned command = 0;
    unsigned value = 0;
};

inline unsigned referenceChecksum(const std::uint8_t *bytes)
{
    unsigned sum = 0;
    for (int i = 0; i < 4; ++i) {
        sum += bytes[i];
    }
    sum %= 256;
    if (sum == 0x0D) {
        return 0xF2;
    }
    return sum;
}

inline std::optional<ReferenceReply> referenceAccept(const std::uint8_t *data, std::size_t size)
{
    if (size != 6) {
        return std::nullopt;
    }
    if (data[0] != 0xFC || data[5] != 0x0D) {
        return std::nullopt;
    }
    if (data[4] != referenceChecksum(data)) {
        return std::nullopt;
    }
    ReferenceReply reply;
    reply.command = data[1];
    reply.value = (unsigned(data[2]) / 16) + (unsigned(data[3]) / 16) * 16;
    return reply;
}

// Stops the fuzzer on the spot with the failed condition on stderr; the input that led here
// is then saved as a crash artifact.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
