#pragma once

#include "command_exchange.h"
#include "heater_settings_file.h"
#include "port_unit.h"

#include <cstdint>
#include <optional>

class Progress;

struct HeaterStatus
{
    std::uint8_t mode = 0;
    std::uint8_t rawVoltage = 0;
    std::uint8_t housingTemperature = 0;
};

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
    std::optional<HeaterStatus> readStatus();

    // The settings read transfer: the begin-read command, then every setting and the cabin
    // fan mode in table order. Nothing as soon as one is not answered.
    std::optional<HeaterSettingsFile> readSettings(Progress &progress);

private:
    PortUnit m_port;
    CommandExchange m_exchange{m_port};
    std::uint8_t m_unanswered = 0;
};
