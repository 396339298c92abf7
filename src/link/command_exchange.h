#pragma once

#include "frames.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

class PortUnit;

// Runs one command against the heater: sends the request, waits for the reply with the
// same command code, and sends the same frame again when it does not come, three sends in
// all. Synchronous for the caller, but the window's events are dispatched while it waits,
// so handlers run nested inside the wait; CommandBusy refuses a second exchange meanwhile.
class CommandExchange : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAnswerPeriodMs = 300;
    static constexpr int kSendsPerCommand = 3;

    explicit CommandExchange(PortUnit &port, QObject *parent = nullptr);

    // True when the heater answered with the same command code; the value is then in
    // ReplyValue(). False when an exchange was already under way, the port was closed
    // during the wait, or three sends went unanswered (then the link-lost hook has run).
    bool ExecuteCommand(std::uint8_t command, std::uint8_t argument);
    // The same exchange, giving the answered value, or nothing where ExecuteCommand is false.
    std::optional<std::uint8_t> ask(std::uint8_t command, std::uint8_t argument = 0);

    bool CommandBusy() const { return m_commandBusy; }
    bool AnswerTimedOut() const { return m_answerTimedOut; }
    std::uint8_t ReplyValue() const;

    // Run after the third unanswered send: the window leaves the linked state there.
    void setLinkLostHook(std::function<void()> hook) { m_linkLost = std::move(hook); }

    // Stops the answer timer at once: a closing window wants no time-out after it.
    void stopAnswerTimer() { Timer2.stop(); }

private:
    // The answer timer: 300 ms, one time-out per period. A child named "Timer2", so that a
    // test can watch it.
    QTimer Timer2{this};
    void Timer2Timer();

    void send(int number);
    void finish();

    PortUnit &m_port;
    std::function<void()> m_linkLost;
    bool m_commandBusy = false;
    bool m_answerTimedOut = false;
    std::uint8_t m_command = 0; // of the exchange under way
    Frame m_frame{};            // of the exchange under way; every resend repeats it
};
