#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// A start goes out only to a heater that answers that it is stopped (mode 0): a heater that
// is already igniting, burning or purging is left alone. The window's START button is the
// operator's own and does not ask first.
struct StartRule
{
    enum class Verdict
    {
        Stopped,    // the heater answered mode 0: a start may go out
        NotStopped, // the heater answered another mode (in mode): nothing may go out
        NoAnswer,   // the mode went unanswered: nothing may go out
    };
    Verdict verdict = Verdict::NoAnswer;
    std::uint8_t mode = 0;

    bool allowsStart() const { return verdict == Verdict::Stopped; }

    // Asks the heater for its mode, through the front end's own exchange.
    using Ask = std::function<std::optional<std::uint8_t>(std::uint8_t command)>;
    static StartRule check(const Ask &ask);
};
