// Link supervision: each tick of Timer1 either tries to link (no link yet) or polls one
// status value (linked). The link is lost inside the exchange, by any sender.
#include "link_logging.h"
#include "tform1.h"

#include <QCoreApplication>

void TForm1::Timer1Timer()
{
    m_poll.tick();
}

HeaterPoll::Hooks TForm1::pollHooks()
{
    HeaterPoll::Hooks hooks;
    hooks.ask = [this](std::uint8_t command) { return m_exchange.ask(command); };
    hooks.linked = [this] { return Connected; };
    hooks.ready = [this] { return PortOpen() && !m_exchange.CommandBusy(); };
    hooks.linkUp = [this](std::uint8_t mode) {
        DisableAllControls();
        QCoreApplication::processEvents();
        Connected = true;
        qCDebug(lcLink) << "link up";
        m_portUnit.traceEvent(QStringLiteral("link up"));
        SetLinkUp();
        ShowHeaterMode(mode);
    };
    hooks.modeAsked = [this] { Image1->setVisible(true); };
    hooks.reading = [this](Reading which, std::uint8_t value) { showReading(which, value); };
    // Selecting the cabin fan's radio button in the settings read writes its mode back.
    hooks.readSettings = [this] {
        ReadAllSettings();
        UpdateSettingLabels();
    };
    hooks.attemptEnded = [this] { EnableAllControls(); };
    return hooks;
}

void TForm1::showReading(Reading which, std::uint8_t value)
{
    switch (which) {
    case Reading::Mode:
        ShowHeaterMode(value);
        break;
    case Reading::Voltage:
        ShowSupplyVoltage(value);
        break;
    case Reading::HousingTemperature:
        ShowHousingTemperature(value);
        break;
    }
}
