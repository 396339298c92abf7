#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ends the process when the GUI thread stops running its timers: a hang must not leave a soak
// waiting for ever. The GUI thread calls beat() from a timer; a thread of its own looks once a
// second and aborts, after saying so, when the last beat is older than the limit.
class Watchdog
{
public:
    explicit Watchdog(int limitMs);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    void beat();
    // What the run is doing, for the message; a string literal.
    void setPhase(const char *phase) { m_phase.store(phase); }

private:
    static long long nowMs();
    void run();

    const int m_limitMs;
    std::atomic<long long> m_lastBeatMs;
    std::atomic<const char *> m_phase{"start-up"};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
