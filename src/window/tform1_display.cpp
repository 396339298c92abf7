// Control groups, the link display and the readouts of the main window.
#include "heater_commands.h"
#include "readout_format.h"
#include "tform1.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

namespace {

constexpr int kTemperatureBarEnd = 100;

} // namespace

QList<QWidget *> TForm1::allGroup() const
{
    return {Button1,  Button2, Button3, Button4,  Button9,  Button10, Button15,
            Button16, Button7, Button8, Button13, Button14, Button11, Button12,
            UpDown1,  UpDown4, UpDown5, UpDown7,  UpDown3,  UpDown6,  UpDown2};
}

// The groups change enabling only; hidden controls stay hidden.
void TForm1::EnableAllControls()
{
    for (QWidget *control : allGroup()) {
        control->setEnabled(true);
    }
}

void TForm1::DisableAllControls()
{
    for (QWidget *control : allGroup()) {
        control->setEnabled(false);
    }
}

// While the heater ignites or burns only the fuel pump rates and the turbine's burning levels
// may change; the turbine's ignition level is locked.
void TForm1::EnableTuningControls()
{
    for (UpDown *tuning : {UpDown1, UpDown4, UpDown5, UpDown3, UpDown6}) {
        tuning->setEnabled(true);
    }
    UpDown7->setEnabled(false);
}

void TForm1::SetLinkLost()
{
    Connected = false;
    LabelPechka->setText(tr("НЯМА ВРЪЗКА С ПЕЧКАТА"));
    Timer3.stop();
    Image1->setVisible(true);
    LabelCalvento->setVisible(true);
    EnableAllControls();
    HeaterRunning = false;
}

void TForm1::SetLinkUp()
{
    Connected = true;
    // Restarting a running timer would shift the blink phase.
    if (!Timer3.isActive()) {
        Timer3.start();
    }
    Image1->setVisible(true);
    LabelCalvento->setVisible(true);
}

void TForm1::Timer3Timer()
{
    LabelCalvento->setVisible(LabelCalvento->isHidden());
    if (HeaterRunning) {
        Image1->setVisible(!LabelCalvento->isHidden());
    }
}

void TForm1::ShowHeaterMode(std::uint8_t mode)
{
    LabelPechka->setText(heaterModeText(mode));
    switch (mode) {
    case kModeStopped:
        Button2->setEnabled(true);
        break;
    case kModeIgnition:
    case kModeBurning1:
    case kModeBurning2:
        DisableAllControls();
        EnableTuningControls();
        Button2->setEnabled(true);
        break;
    case kModePurge:
        DisableAllControls();
        break;
    default:
        break;
    }
}

void TForm1::ShowSupplyVoltage(std::uint8_t raw)
{
    Label6->setText(supplyVoltageText(raw, QLocale()));
    ProgressBar8->setValue(raw);
}

void TForm1::ShowHousingTemperature(std::uint8_t value)
{
    Label11->setText(housingTemperatureText(value));
    ProgressBar9->setValue(std::min<int>(value, kTemperatureBarEnd));
}

void TForm1::UpdateSettingLabels()
{
    const QLocale locale;
    Label17->setText(frequencyText(UpDown1->position(), locale));
    Label18->setText(frequencyText(UpDown4->position(), locale));
    Label20->setText(frequencyText(UpDown5->position(), locale));
    Label14->setText(runTimeText(UpDown2->position()));
}
