// Link supervision: each tick of Timer1 either tries to link (no link yet) or polls one
// status value (linked). The link is lost inside the exchange, by any sender.
#include "heater_commands.h"
#include "link_logging.h"
#include "tform1.h"

#include <QCoreApplication>

void TForm1::Timer1Timer()
{
    if (!PortOpen() || m_exchange.CommandBusy()) {
        return;
    }
    if (!Connected) {
        AttemptLink();
    }
    if (Connected) {
        PollStatus();
    }
    if (++PollPhase > 2) {
        PollPhase = 0;
    }
}

void TForm1::AttemptLink()
{
    if (ExecuteCommand(cmdGetMode, 0)) {
        // Taken now: a tick dispatched below may run an exchange of its own.
        const std::uint8_t mode = m_exchange.ReplyValue();
        DisableAllControls();
        QCoreApplication::processEvents();
        Connected = true;
        qCDebug(lcLink) << "link up";
        m_portUnit.traceEvent(QStringLiteral("link up"));
        SetLinkUp();
        ShowHeaterMode(mode);
        PollPhase = 0;
    }
    Image1->setVisible(true);

    // Whatever the heater answered: switch every component off, read the status values and
    // load the settings. Results are not looked at; a silent heater costs 0.9 s each.
    for (std::uint8_t off :
         {cmdGlowPlugOff, cmdWaterPumpOff, cmdFuelPumpOff, cmdTurbineOff, cmdCabinFanOff}) {
        ExecuteCommand(off, 0);
    }
    if (ExecuteCommand(cmdGetVoltage, 0)) {
        ShowSupplyVoltage(m_exchange.ReplyValue());
    }
    if (ExecuteCommand(cmdGetHousingTemp, 0)) {
        ShowHousingTemperature(m_exchange.ReplyValue());
    }
    ReadAllSettings();
    UpdateSettingLabels();
    EnableAllControls();
}

void TForm1::PollStatus()
{
    switch (PollPhase) {
    case 0:
        if (ExecuteCommand(cmdGetMode, 0)) {
            ShowHeaterMode(m_exchange.ReplyValue());
        }
        break;
    case 1:
        if (ExecuteCommand(cmdGetVoltage, 0)) {
            ShowSupplyVoltage(m_exchange.ReplyValue());
        }
        break;
    default:
        if (ExecuteCommand(cmdGetHousingTemp, 0)) {
            ShowHousingTemperature(m_exchange.ReplyValue());
        }
        break;
    }
}
