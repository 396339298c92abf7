#pragma once

#include <atomic>
#include <cstdint>

// The last valid reply, the only state the reader thread and the GUI thread share.
// The reader stores command and value before it sets ready (release); the GUI thread
// tests ready (acquire) before it reads them.
class ReplyLatch
{
public:
    bool ready() const { return m_ready.load(std::memory_order_acquire); }
    std::uint8_t command() const { return m_command.load(std::memory_order_relaxed); }
    std::uint8_t value() const { return m_value.load(std::memory_order_relaxed); }

    void clearReady() { m_ready.store(false, std::memory_order_release); }

    void publish(std::uint8_t command, std::uint8_t value)
    {
        m_command.store(command, std::memory_order_relaxed);
        m_value.store(value, std::memory_order_relaxed);
        m_ready.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> m_ready{false};
    std::atomic<std::uint8_t> m_command{0};
    std::atomic<std::uint8_t> m_value{0};
};
