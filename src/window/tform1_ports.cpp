// The port list, the remembered port and the configuration command.
#include "link_logging.h"
#include "port_diagnosis.h"
#include "port_names.h"
#include "port_unit.h"
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"
#include "user_settings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

namespace {

constexpr int kReopenPauses = 5;
constexpr int kReopenPauseMs = 100;

// Waits without freezing the window: events are handled while the time passes.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void TForm1::FindPorts()
{
    Form2->ComboBox1->clear();
    m_refusedDevices.clear();
    m_portTable = PortTable::load();
    for (int n = kFirstPortNumber; n <= kLastPortNumber; ++n) {
        ProbeComPort(n);
    }
    ShowSelectedDevice();
}

void TForm1::ProbeComPort(int n)
{
    const std::optional<PortDevice> device = m_portTable.device(n);
    if (!device) {
        return;
    }
    QString reason;
    const QSerialPort::SerialPortError error = PortUnit::ProbeDevice(device->path, &reason);
    if (error == QSerialPort::NoError) {
        Form2->ComboBox1->addItem(PortEntryName(n));
    } else {
        m_refusedDevices.append({device->path, error, reason});
    }
}

bool TForm1::LoadPortSetting()
{
    const std::optional<QString> remembered = UserSettings::port();
    if (!remembered) {
        return false;
    }
    const int index = Form2->ComboBox1->findText(*remembered, Qt::MatchFixedString);
    if (index < 0) {
        return false;
    }
    Form2->ComboBox1->setCurrentIndex(index);
    return true;
}

// Selects the port asked for at start when it is in the list; otherwise, and without such a
// request, the remembered port or else the first entry. False when the port asked for is not
// in the list: start-up then treats it as a port that did not open.
bool TForm1::SelectStartPort()
{
    if (!m_requestedPort.isEmpty()) {
        const int index = Form2->ComboBox1->findText(m_requestedPort, Qt::MatchFixedString);
        if (index >= 0) {
            Form2->ComboBox1->setCurrentIndex(index);
            return true;
        }
        qCWarning(lcPorts, "--port %s: not among the ports that open", qPrintable(m_requestedPort));
    }
    if (!LoadPortSetting()) {
        Form2->ComboBox1->setCurrentIndex(0);
    }
    return m_requestedPort.isEmpty();
}

void TForm1::SavePortSetting()
{
    if (!Form2 || Form2->ComboBox1->count() == 0) {
        return;
    }
    UserSettings::savePort(Form2->ComboBox1->currentText());
}

bool TForm1::OpenSelectedPort()
{
    const std::optional<PortDevice> device = m_portTable.device(Form2->ComboBox1->currentText());
    return device && m_portUnit.OpenDevice(device->path);
}

// The window may close inside the dialog or any of the pauses; from then on nothing is
// reopened and no timer restarted, so the program can end.
void TForm1::Config1Click()
{
    if (m_closed) {
        return;
    }
    Timer1.stop();
    Form2->exec();
    m_portUnit.ClosePort();
    QCoreApplication::processEvents();
    for (int i = 0; i < kReopenPauses && !m_closed; ++i) {
        pause(kReopenPauseMs);
        QCoreApplication::processEvents();
    }
    if (m_closed) {
        return;
    }
    if (Form2->ComboBox1->count() > 0 && !OpenSelectedPort()) {
        ShowPortOpenFailed();
        if (m_closed) {
            return;
        }
        SetLinkLost();
    }
    Timer1.start();
}

void TForm1::ShowSelectedDevice()
{
    if (!Form2) {
        return;
    }
    const std::optional<PortDevice> device = m_portTable.device(Form2->ComboBox1->currentText());
    Form2->showDevice(device ? device->path : QString(), device ? device->description : QString());
}

// What the settings file held that could not be used may be why no port came: say it too.
QString TForm1::WithSettingsProblems(const QString &hint)
{
    QStringList lines;
    if (!hint.isEmpty()) {
        lines.append(hint);
    }
    lines.append(UserSettings::problems());
    return lines.join(QLatin1Char('\n'));
}

// Of the devices the search could not open, the one whose reason helps most: a missing
// group or another program matters more than a device that is simply not there.
void TForm1::ShowNoPortFound()
{
    std::optional<PortDiagnosis> best;
    for (const RefusedDevice &refused : std::as_const(m_refusedDevices)) {
        const PortDiagnosis diagnosis =
            diagnosePortOpen(refused.path, refused.error, refused.reason);
        if (!best || failureRank(diagnosis.kind) < failureRank(best->kind)) {
            best = diagnosis;
        }
    }
    Form3->setHint(WithSettingsProblems(best ? best->text() : QString()));
    Form3->exec();
}

void TForm1::ShowPortOpenFailed()
{
    const QString device = m_portUnit.lastDevice();
    Form4->setHint(WithSettingsProblems(
        device.isEmpty()
            ? QString()
            : diagnosePortOpen(device, m_portUnit.lastOpenError(), m_portUnit.lastOpenErrorText())
                  .text()));
    Form4->exec();
}
