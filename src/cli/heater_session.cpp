/*
 * Talks to the heater one command at a time through a CommandExchange on the session's own port.
 * ask is the single path to the exchange, and it records which command failed. readStatus and
 * readSettings build on ask and stop at the first command that goes unanswered, so unanswered()
 * then names the command to blame.
 */
#include "heater_session.h"

#include "heater_commands.h"
#include "progress.h"

std::optional<std::uint8_t> HeaterSession::ask(std::uint8_t command, std::uint8_t argument)
{
    // A failure overwrites m_unanswered. Because the callers here stop at the first failure, the
    // value names the first unanswered command of their call.
    if (!m_exchange.ExecuteCommand(command, argument)) {
        m_unanswered = command;
        return std::nullopt;
    }
    return m_exchange.ReplyValue();
}

std::optional<HeaterStatus> HeaterSession::readStatus()
{
    const auto mode = ask(cmdGetMode);
    // Each reading is asked for only after the previous one was answered, so once a command fails
    // nothing more goes out.
    const auto voltage = mode ? ask(cmdGetVoltage) : std::nullopt;
    const auto temperature = voltage ? ask(cmdGetHousingTemp) : std::nullopt;
    if (!temperature) {
        return std::nullopt;
    }
    return HeaterStatus{*mode, *voltage, *temperature};
}

std::optional<HeaterSettingsFile> HeaterSession::readSettings(Progress &progress)
{
    // The progress count includes the cabin fan mode after the table's settings, so with N
    // settings the last step reads "N+1 of N+1".
    constexpr int kReads = int(kSettingCount) + 1;
    progress.show(QStringLiteral("starting the settings read"));
    if (!ask(cmdBeginSettingsRead)) {
        return std::nullopt;
    }
    HeaterSettingsFile file;
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        progress.show(QStringLiteral("reading setting %1 of %2").arg(i + 1).arg(kReads));
        const auto value = ask(kHeaterSettings[i].readCode);
        if (!value) {
            return std::nullopt;
        }
        file.settings[i] = *value;
    }
    progress.show(QStringLiteral("reading setting %1 of %1").arg(kReads));
    const auto fanMode = ask(kCabinFanSetting.readCode);
    if (!fanMode) {
        return std::nullopt;
    }
    file.cabinFan = CabinFanModeOf(*fanMode);
    // The progress line is cleared only when the whole read succeeded; the early returns above
    // leave it as it was.
    progress.clear();
    return file;
}
