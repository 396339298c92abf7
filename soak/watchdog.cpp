/*
 * The constructor records a first beat and starts the looking thread. The destructor sets the stop
 * flag under the mutex and wakes the thread, so join() returns at once rather than after up to a
 * second.
 */
#include "watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::chrono::milliseconds kLookEvery(1000);

} // namespace

Watchdog::Watchdog(int limitMs) : m_limitMs(limitMs), m_lastBeatMs(nowMs())
{
    m_thread = std::thread(&Watchdog::run, this);
}

Watchdog::~Watchdog()
{
    {
        // The flag is set under the mutex that run() holds while waiting, so the wake-up cannot
        // slip in between its check and its wait.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

long long Watchdog::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Watchdog::beat()
{
    m_lastBeatMs.store(nowMs());
}

void Watchdog::run()
{
    std::unique_lock lock(m_mutex);
    // wait_for returns true only once stopping is set; a timeout or spurious wake gives false and
    // leads to one look.
    while (!m_wake.wait_for(lock, kLookEvery, [this] { return m_stopping; })) {
        const long long silentMs = nowMs() - m_lastBeatMs.load();
        if (silentMs > m_limitMs) {
            std::fprintf(stderr,
                         "soak: HANG: the GUI thread has run no timer for %lld ms (phase: %s)\n",
                         silentMs, m_phase.load());
            std::fflush(stderr);
            std::abort();
        }
    }
}
