/*
 * Every exchange goes through `ask`, which wraps the shared `CommandExchange` and overwrites
 * `m_unanswered` with the command of each exchange that gets no answer. `readStatus`,
 * `readSettings` and `writeAndStoreSettings` each stop at the first unanswered command, so
 * `unanswered()` then names the command that ended them. Writes are built as a list of
 * `SettingWrite` entries, each carrying its own check of the heater's echo, and the store command
 * is sent only after every write has been confirmed.
 */
#include "heater_session.h"

#include "cli_text.h"
#include "heater_commands.h"
#include "session_progress.h"

#include <QList>

std::optional<std::uint8_t> HeaterSession::ask(std::uint8_t command, std::uint8_t argument)
{
    // A missing argument is 0, which is what the reads send.
    const std::optional<std::uint8_t> answer = m_exchange.ask(command, argument);
    if (!answer) {
        m_unanswered = command;
    }
    return answer;
}

std::optional<HeaterReadings> HeaterSession::readStatus()
{
    const auto mode = ask(cmdGetMode);
    // Each read is asked only if the one before it was answered, so at most one command fails per
    // call and `m_unanswered` names it.
    const auto voltage = mode ? ask(cmdGetVoltage) : std::nullopt;
    const auto temperature = voltage ? ask(cmdGetHousingTemp) : std::nullopt;
    if (!temperature) {
        return std::nullopt;
    }
    return HeaterReadings{*mode, *voltage, *temperature};
}

std::optional<HeaterSettingsFile> HeaterSession::readSettings(SessionProgress &progress)
{
    // The seven table settings plus the cabin fan make 8, so progress counts from 1 of 8 to 8 of
    // 8.
    constexpr int kReads = int(kSettingCount) + 1;
    progress.show(CliText::tr("starting the settings read"));
    // The value of the begin answer is ignored; only whether an answer came matters.
    if (!ask(cmdBeginSettingsRead)) {
        return std::nullopt;
    }
    HeaterSettingsFile file;
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        progress.show(CliText::tr("reading setting %1 of %2").arg(i + 1).arg(kReads));
        const auto value = ask(kHeaterSettings[i].readCode);
        if (!value) {
            return std::nullopt;
        }
        file.settings[i] = *value;
    }
    progress.show(CliText::tr("reading setting %1 of %2").arg(kReads).arg(kReads));
    const auto fanMode = ask(kCabinFanSetting.readCode);
    if (!fanMode) {
        return std::nullopt;
    }
    // `cabinFanModeOf` treats any nonzero byte as `Above50`. A byte such as 17 also goes into
    // `unknownCabinFanCode`, so `format` writes 17 back as it came.
    file.cabinFan = cabinFanModeOf(*fanMode);
    if (*fanMode != cabinFanArgument(CabinFanMode::Above50) &&
        *fanMode != cabinFanArgument(CabinFanMode::Constant)) {
        file.unknownCabinFanCode = *fanMode;
    }
    progress.clear();
    return file;
}

namespace {

struct SettingWrite
{
    const char *name;
    std::uint8_t code;
    std::uint8_t argument;
    // Whether the heater's answer confirms the value sent.
    bool (*confirms)(std::uint8_t sent, std::uint8_t answer);
};

// Only the settings that the file gives are included, in table order. A table setting is confirmed
// only when its value is echoed exactly.
QList<SettingWrite> writesOf(const HeaterSettingsFile &file)
{
    QList<SettingWrite> writes;
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        if (file.settings[i]) {
            writes.append({kHeaterSettings[i].name, kHeaterSettings[i].writeCode,
                           std::uint8_t(*file.settings[i]),
                           [](std::uint8_t sent, std::uint8_t answer) { return answer == sent; }});
        }
    }
    if (file.cabinFan) {
        // The mode is read back as zero or nonzero; an answer means the same mode that way.
        writes.append({kCabinFanSetting.name, kCabinFanSetting.writeCode,
                       cabinFanArgument(*file.cabinFan),
                       [](std::uint8_t sent, std::uint8_t answer) {
                           // For example, if 255 is sent, an answer of 1 confirms it, since both
                           // read as `Above50`, while an answer of 0 is a mismatch.
                           return cabinFanModeOf(answer) == cabinFanModeOf(sent);
                       }});
    }
    return writes;
}

} // namespace

HeaterSession::SettingsWrite HeaterSession::writeAndStoreSettings(const HeaterSettingsFile &file,
                                                                  SessionProgress &progress)
{
    using Result = SettingsWrite::Result;
    const QList<SettingWrite> writes = writesOf(file);
    // Sends stop at the first failure. Since the store comes after the loop, earlier confirmed
    // writes are left unstored.
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const SettingWrite &write = writes[i];
        progress.show(CliText::tr("writing setting %1 of %2").arg(i + 1).arg(writes.size()));
        const std::optional<std::uint8_t> answer = ask(write.code, write.argument);
        if (!answer) {
            progress.clear();
            return {Result::NoAnswer};
        }
        if (!write.confirms(write.argument, *answer)) {
            progress.clear();
            // The mismatch carries the setting's name, the byte sent and the byte the heater
            // answered.
            return {Result::Mismatch, write.name, write.argument, *answer};
        }
    }
    progress.show(CliText::tr("storing the settings in the heater"));
    if (!ask(cmdStoreSettings)) {
        progress.clear();
        return {Result::StoreUnanswered};
    }
    return {Result::Stored};
}
