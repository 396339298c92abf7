// Moving all settings at once between the window and the heater. The up-down positions are
// the only copy of the settings the tool keeps.
#include "heater_commands.h"
#include "tform1.h"

#include <QRadioButton>

std::array<TForm1::SettingRow, 7> TForm1::SettingRows() const
{
    return {{
        {UpDown1, cmdSetFuelIgnition, cmdGetFuelIgnition},
        {UpDown4, cmdSetFuelBurn1, cmdGetFuelBurn1},
        {UpDown5, cmdSetFuelBurn2, cmdGetFuelBurn2},
        {UpDown7, cmdSetTurbineIgnition, cmdGetTurbineIgnition},
        {UpDown3, cmdSetTurbineBurn1, cmdGetTurbineBurn1},
        {UpDown6, cmdSetTurbineBurn2, cmdGetTurbineBurn2},
        {UpDown2, cmdSetRunTime, cmdGetRunTime},
    }};
}

void TForm1::WriteAllSettings()
{
    for (const SettingRow &row : SettingRows()) {
        // The position is read just before its own send: a nested handler may have moved it.
        ExecuteCommand(row.writeCode, std::uint8_t(row.upDown->position()));
    }
}

void TForm1::ReadAllSettings()
{
    ExecuteCommand(cmdBeginSettingsRead, 0);
    for (const SettingRow &row : SettingRows()) {
        if (ExecuteCommand(row.readCode, 0)) {
            row.upDown->setPosition(m_exchange.ReplyValue());
        }
    }
    if (!ExecuteCommand(cmdGetCabinFanMode, 0)) {
        return;
    }
    // Selecting the radio button that was not selected runs its click handler right here,
    // which writes the mode just read back to the heater.
    if (m_exchange.ReplyValue() == 0) {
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
        ExecuteCommand(cmdSetCabinFanMode, 255);
    }
}

void TForm1::RadioButton2Click()
{
    if (!LinkReady()) {
        return;
    }
    if (RadioButton2->isChecked()) {
        ExecuteCommand(cmdSetCabinFanMode, 0);
    }
}
