// What the operator commands from the window. Every handler starts with the same guard:
// nothing happens without an open port and a heater that has answered.
#include "heater_commands.h"
#include "readout_format.h"
#include "tform1.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

void TForm1::switchComponentOn(std::uint8_t onCommand, QPushButton *offButton, QProgressBar *bar)
{
    if (!LinkReady()) {
        return;
    }
    DisableAllControls();
    EnableTuningControls();
    offButton->setEnabled(true);
    bar->setValue(ExecuteCommand(onCommand, 0) ? 255 : 0);
}

void TForm1::switchComponentOff(std::uint8_t offCommand, QProgressBar *bar)
{
    if (!LinkReady()) {
        return;
    }
    EnableAllControls();
    // The bar drops before the command goes out, whatever the heater answers.
    bar->setValue(0);
    ExecuteCommand(offCommand, 0);
}

void TForm1::Button3Click()
{
    switchComponentOn(cmdGlowPlugOn, Button4, ProgressBar1);
}
void TForm1::Button4Click()
{
    switchComponentOff(cmdGlowPlugOff, ProgressBar1);
}
void TForm1::Button10Click()
{
    switchComponentOn(cmdWaterPumpOn, Button9, ProgressBar4);
}
void TForm1::Button9Click()
{
    switchComponentOff(cmdWaterPumpOff, ProgressBar4);
}
void TForm1::Button16Click()
{
    switchComponentOn(cmdFuelPumpOn, Button15, ProgressBar3);
}
void TForm1::Button15Click()
{
    switchComponentOff(cmdFuelPumpOff, ProgressBar3);
}
void TForm1::Button7Click()
{
    switchComponentOn(cmdTurbineOn, Button8, ProgressBar5);
}
void TForm1::Button8Click()
{
    switchComponentOff(cmdTurbineOff, ProgressBar5);
}
void TForm1::Button13Click()
{
    switchComponentOn(cmdCabinFanOn, Button14, ProgressBar6);
}
void TForm1::Button14Click()
{
    switchComponentOff(cmdCabinFanOff, ProgressBar6);
}

void TForm1::Button1Click()
{
    if (!LinkReady()) {
        return;
    }
    DisableAllControls();
    EnableTuningControls();
    Button2->setEnabled(true);
    // Only a start the heater confirmed makes the picture blink: a refused (busy) or
    // unanswered START leaves the flag as it was.
    if (ExecuteCommand(cmdStart, 0)) {
        HeaterRunning = true;
    }
}

void TForm1::Button2Click()
{
    if (!LinkReady()) {
        return;
    }
    EnableAllControls();
    ExecuteCommand(cmdStop, 0);
    HeaterRunning = false;
    Image1->setVisible(true);
}

void TForm1::Button11Click()
{
    if (!LinkReady()) {
        return;
    }
    DisableAllControls();
    WriteAllSettings();
    ExecuteCommand(cmdStoreSettings, 0);
    ReadAllSettings();
    EnableAllControls();
    FillSettingsSummary();
}

void TForm1::Button12Click()
{
    if (!LinkReady()) {
        return;
    }
    DisableAllControls();
    ExecuteCommand(cmdFactoryReset, 0);
    ReadAllSettings();
    EnableAllControls();
    FillSettingsSummary();
}

// How each setting row refreshes its unit label around the exchange.
void TForm1::settingLabelBefore(std::size_t row)
{
    if (row <= kFuelBurn2) {
        UpdateSettingLabels();
    } else if (row == kRunTime) {
        Label14->setText(runTimeText(UpDown2->position()));
    }
}

void TForm1::settingLabelAfter(std::size_t row)
{
    if (row <= kFuelBurn2) {
        UpdateSettingLabels();
    } else if (row == kRunTime) {
        // After the exchange 90 itself already counts as continuous, unlike everywhere else.
        Label14->setText(UpDown2->position() >= 90 ? tr("Непрекъснато") : tr("Минути"));
    }
}

// The operator stepped a setting: send it, show what the heater confirmed, or go back to
// the last accepted value when it did not answer.
void TForm1::changeSetting(std::size_t row)
{
    const SettingRow settingRow = SettingRows()[row];
    settingLabelBefore(row);
    if (!LinkReady()) {
        return;
    }
    const int sent = settingRow.upDown->position();
    if (const std::optional<std::uint8_t> answer =
            m_exchange.ask(settingRow.setting->writeCode, std::uint8_t(sent))) {
        int confirmed = *answer;
        const bool turbine = row >= kTurbineIgnition && row <= kTurbineBurn2;
        if (turbine && confirmed > settingRow.setting->maximum) {
            confirmed = settingRow.setting->maximum;
        }
        settingRow.upDown->setPosition(confirmed);
    } else {
        settingRow.upDown->setPosition(LastAccepted[row]);
    }
    settingLabelAfter(row);
    LastAccepted[row] = settingRow.upDown->position();
}

void TForm1::UpDown1Click()
{
    changeSetting(kFuelIgnition);
}
void TForm1::UpDown4Click()
{
    changeSetting(kFuelBurn1);
}
void TForm1::UpDown5Click()
{
    changeSetting(kFuelBurn2);
}
void TForm1::UpDown7Click()
{
    changeSetting(kTurbineIgnition);
}
void TForm1::UpDown3Click()
{
    changeSetting(kTurbineBurn1);
}
void TForm1::UpDown6Click()
{
    changeSetting(kTurbineBurn2);
}
void TForm1::UpDown2Click()
{
    changeSetting(kRunTime);
}

void TForm1::SeedLastAccepted()
{
    const auto rows = SettingRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        LastAccepted[i] = rows[i].upDown->position();
    }
}
