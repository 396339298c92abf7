#pragma once

#include "command_exchange.h"
#include "heater_settings_file.h"
#include "heater_status.h"
#include "port_unit.h"

#include <cstdint>
#include <optional>

class SessionProgress;

// The heater behind one open port, through the same exchange the window uses: three sends
// 300 ms apart, the answer only when it carries the command's own code.
class HeaterSession
{
public:
    PortUnit &port() { return m_port; }

    // The value of the heater's answer; nothing after three unanswered sends. Every command
    // of the program goes through here.
    std::optional<std::uint8_t> ask(std::uint8_t command, std::uint8_t argument = 0);

    // The first command that went unanswered, for the message.
    std::uint8_t unanswered() const { return m_unanswered; }

    // Mode, supply voltage and housing temperature; nothing as soon as one is not answered.
    std::optional<HeaterReadings> readStatus();

    // The settings read transfer: the begin-read command, then every setting and the cabin
    // fan mode in table order. Nothing as soon as one is not answered.
    std::optional<HeaterSettingsFile> readSettings(SessionProgress &progress);

    // How writing settings ended.
    struct SettingsWrite
    {
        enum class Result
        {
            Stored,         // every value confirmed, then stored
            NoAnswer,       // a write went unanswered (unanswered() names it); nothing stored
            Mismatch,       // a write was confirmed with another value; nothing stored
            StoreUnanswered // every value confirmed, but the store went unanswered
        };
        Result result = Result::Stored;
        const char *name = nullptr; // the setting of a mismatch
        std::uint8_t sent = 0;
        std::uint8_t answer = 0;
    };

    // Writes every setting the file gives in table order, each confirmed by the heater's
    // answer, then stores them; stops at the first write not confirmed, storing nothing.
    SettingsWrite writeAndStoreSettings(const HeaterSettingsFile &file, SessionProgress &progress);

private:
    PortUnit m_port;
    CommandExchange m_exchange{m_port};
    std::uint8_t m_unanswered = 0;
};
