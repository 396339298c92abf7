// Moving all settings at once between the window and the heater. The up-down positions are
// the only copy of the settings the tool keeps.
#include "heater_commands.h"
#include "tform1.h"

#include <QRadioButton>

std::array<TForm1::SettingRow, kSettingCount> TForm1::SettingRows() const
{
    const std::array<UpDown *, kSettingCount> upDowns = {UpDown1, UpDown4, UpDown5, UpDown7,
                                                         UpDown3, UpDown6, UpDown2};
    std::array<SettingRow, kSettingCount> rows{};
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        rows[i] = {upDowns[i], &kHeaterSettings[i]};
    }
    return rows;
}

void TForm1::WriteAllSettings()
{
    for (const SettingRow &row : SettingRows()) {
        // The position is read just before its own send: a nested handler may have moved it.
        ExecuteCommand(row.setting->writeCode, std::uint8_t(row.upDown->position()));
    }
}

void TForm1::ReadAllSettings()
{
    ExecuteCommand(cmdBeginSettingsRead, 0);
    const auto rows = SettingRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const std::optional<std::uint8_t> value = m_exchange.ask(rows[i].setting->readCode)) {
            rows[i].upDown->setPosition(*value);
            // What the heater holds is what an unconfirmed change goes back to: neither the
            // start value nor an older step of the operator's.
            LastAccepted[i] = rows[i].upDown->position();
        }
    }
    const std::optional<std::uint8_t> fanMode = m_exchange.ask(kCabinFanSetting.readCode);
    if (!fanMode) {
        return;
    }
    // Selecting the radio button that was not selected runs its click handler right here,
    // which writes the mode just read back to the heater.
    if (cabinFanModeOf(*fanMode) == CabinFanMode::Constant) {
        RadioButton2->setChecked(true);
    } else {
        RadioButton1->setChecked(true);
    }
}

bool TForm1::LinkReady() const
{
    return PortOpen() && Connected;
}

void TForm1::RadioButton1Click()
{
    if (!LinkReady()) {
        return;
    }
    if (RadioButton1->isChecked()) {
        ExecuteCommand(kCabinFanSetting.writeCode, cabinFanArgument(CabinFanMode::Above50));
    }
}

void TForm1::RadioButton2Click()
{
    if (!LinkReady()) {
        return;
    }
    if (RadioButton2->isChecked()) {
        ExecuteCommand(kCabinFanSetting.writeCode, cabinFanArgument(CabinFanMode::Constant));
    }
}
