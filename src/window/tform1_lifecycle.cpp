// The window's life: what happens when it is first shown and when it closes.
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QShowEvent>

void TForm1::FormCreate()
{
    Connected = false;
    m_poll.setPhase(0);
    m_exchange.setLinkLostHook([this] {
        Connected = false;
        SetLinkLost();
    });
}

void TForm1::AttachDialogs(TForm2 *configDialog, TForm3 *noPortDialog, TForm4 *openFailedDialog)
{
    Form2 = configDialog;
    Form3 = noPortDialog;
    Form4 = openFailedDialog;
    connect(Form2, &TForm2::portChosen, this, &TForm1::onPortChosen);
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Start-up needs the dialogs; a window shown without them (in its own tests) only shows.
    if (!event->spontaneous() && !m_shown && Form2) {
        m_shown = true;
        FormShow();
    }
}

// Runs before the window is first drawn, so its dialogs come up before the window itself.
void TForm1::FormShow()
{
    UpdateSettingLabels();
    if (PortOpen()) {
        return;
    }
    SeedLastAccepted();
    FindPorts();
    if (m_ports.isEmpty()) {
        ShowNoPortFound();
        return;
    }
    const bool listed = selectStartPort();
    if (listed && OpenSelectedPort()) {
        Timer1.start();
        notePortInUse();
    } else {
        ShowPortOpenFailed(listed ? m_selectedPort : m_requestedPort);
        SetLinkLost();
    }
    SetLinkLost();
}

// Closing the main window ends the program, however deep in nested waits it was closed: a
// pause of the configuration command, a dialog, an exchange. Every one of them sees m_closed
// or the closed port and unwinds without reopening anything.
void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    QMainWindow::closeEvent(event);
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// Nothing is sent to the heater here. When the window closes inside a waiting exchange,
// closing the port ends that exchange, and every exchange after it fails without a send.
void TForm1::FormClose()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    Timer1.stop();
    m_exchange.stopAnswerTimer();
    Timer3.stop();
    m_portUnit.ClosePort();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    SavePortSetting();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
