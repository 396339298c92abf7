/*
 * Turns a heater command code into words for the messages. Setting codes are looked up first: the
 * heater settings' writes, then their reads, then the cabin fan's write and read. Then come the
 * named fixed commands, and last a generic wording for any other code. withCode puts the code in
 * parentheses after the words.
 */
#include "request_text.h"

#include "cli_text.h"
#include "heater_settings.h"

namespace {

QString withCode(const QString &words, std::uint8_t code)
{
    return CliText::tr("%1 (code %2)").arg(words).arg(code);
}

// The settings' reads and writes, named after the setting.
std::optional<QString> settingWords(std::uint8_t code)
{
    // Writes are checked before reads, so a code found among both is named as a write.
    if (const auto index = settingIndexOfWrite(code)) {
        return CliText::tr("the write of %1").arg(QLatin1String(kHeaterSettings[*index].name));
    }
    if (const auto index = settingIndexOfRead(code)) {
        return CliText::tr("the read of %1").arg(QLatin1String(kHeaterSettings[*index].name));
    }
    if (code == kCabinFanSetting.writeCode) {
        return CliText::tr("the write of %1").arg(QLatin1String(kCabinFanSetting.name));
    }
    if (code == kCabinFanSetting.readCode) {
        return CliText::tr("the read of %1").arg(QLatin1String(kCabinFanSetting.name));
    }
    return std::nullopt;
}

} // namespace

QString requestText(std::uint8_t code)
{
    // Setting codes are tried before the switch, so a setting code equal to a fixed command's code
    // would be named after the setting.
    if (const std::optional<QString> words = settingWords(code)) {
        return withCode(*words, code);
    }
    switch (code) {
    case cmdStart:
        return withCode(CliText::tr("the start"), code);
    case cmdStop:
        return withCode(CliText::tr("the stop"), code);
    case cmdGetMode:
        return withCode(CliText::tr("the mode read"), code);
    case cmdGetVoltage:
        return withCode(CliText::tr("the supply voltage read"), code);
    case cmdGetHousingTemp:
        return withCode(CliText::tr("the housing temperature read"), code);
    case cmdBeginSettingsRead:
        return withCode(CliText::tr("the start of the settings read"), code);
    case cmdStoreSettings:
        return withCode(CliText::tr("the store of the settings"), code);
    case cmdFactoryReset:
        return withCode(CliText::tr("the factory reset"), code);
    default:
        break;
    }
    // The component switches, which this program never sends.
    return CliText::tr("the command with code %1").arg(code);
}
