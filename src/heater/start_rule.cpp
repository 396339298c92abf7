/*
 * Asks the heater its mode once: no answer gives NoAnswer, kModeStopped gives Stopped, anything
 * else NotStopped.
 */
#include "start_rule.h"

#include "heater_commands.h"

StartRule StartRule::check(const Ask &ask)
{
    const std::optional<std::uint8_t> mode = ask(cmdGetMode);
    if (!mode) {
        return {Verdict::NoAnswer, 0};
    }
    return {*mode == kModeStopped ? Verdict::Stopped : Verdict::NotStopped, *mode};
}
