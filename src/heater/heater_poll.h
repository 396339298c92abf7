#pragma once

#include "heater_status.h"

#include <cstdint>
#include <functional>
#include <optional>

// The link supervision every front end runs once a tick: while the link is down a link
// attempt, while it is up one reading in turn (mode, supply voltage, housing temperature).
//
// The link attempt asks the mode (an answer brings the link up), switches the five components
// off, reads the voltage and the housing temperature and loads all settings. It goes on
// whether or not the mode was answered: a silent heater costs three sends a command. What each
// step does with an answer, and how the link is lost, belongs to the front end, through Hooks.
class HeaterPoll
{
public:
    using Ask = std::function<std::optional<std::uint8_t>(std::uint8_t command)>;

    struct Hooks
    {
        // Every exchange of the routine. Required.
        Ask ask;
        // Whether the link is up. Required; the front end loses it when an exchange goes
        // unanswered and brings it up in linkUp.
        std::function<bool()> linked;
        // Whether a tick may send at all now; a tick that may not does nothing, not even
        // advance the phase. Empty: always.
        std::function<bool()> ready;
        // The mode answered a link attempt: the link is up. The phase is set back to the mode
        // right after.
        std::function<void(std::uint8_t mode)> linkUp;
        // The mode of a link attempt has been asked, answered or not.
        std::function<void()> modeAsked;
        // A reading answered, in a link attempt or a poll.
        std::function<void(Reading which, std::uint8_t value)> reading;
        // The last step of a link attempt: read all settings.
        std::function<void()> readSettings;
        // A link attempt ran to its end.
        std::function<void()> attemptEnded;
        // Option: a link attempt stops before its next send as soon as this says the line
        // has gone (a server, which reopens the line by itself). Empty: the attempt goes on,
        // each send then failing at once.
        std::function<bool()> lineUp;
    };

    explicit HeaterPoll(Hooks hooks);

    // One tick: a link attempt while the link is down, then, with the link up, the reading of
    // the phase; the phase moves on to the next reading. False when the tick was not ready.
    bool tick();

    // Which reading the next linked tick asks: 0 mode, 1 voltage, 2 housing temperature.
    int phase() const { return m_phase; }
    void setPhase(int phase) { m_phase = phase; }

    // The reading of a phase.
    static std::uint8_t commandOfPhase(int phase);

private:
    void attemptLink();
    void pollOne();
    bool lineGone() const;
    void report(std::uint8_t command, std::uint8_t value);

    Hooks m_hooks;
    int m_phase = 0;
};
