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

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QStatusBar>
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
    m_ports.clear();
    m_refusedDevices.clear();
    m_portTable = PortTable::load();
    for (int n = kFirstPortNumber; n <= kLastPortNumber; ++n) {
        ProbeComPort(n);
    }
    showPortList(m_ports);
}

// The dialog shows the list as it stands; a fresh list starts at its first entry.
void TForm1::showPortList(const QStringList &entries)
{
    m_ports = entries;
    m_selectedPort = m_ports.value(0);
    Form2->setPorts(m_ports);
    ShowSelectedDevice();
}

// A port name is matched in any case ("com12" finds COM12); -1 when it is not in the list.
int TForm1::listIndexOf(const QString &entry) const
{
    for (int i = 0; i < m_ports.size(); ++i) {
        if (m_ports.at(i).compare(entry, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

void TForm1::selectListedPort(int index)
{
    m_selectedPort = m_ports.at(index);
    Form2->selectPort(m_selectedPort);
    ShowSelectedDevice();
}

// The operator picked an entry in the configuration dialog; it is opened when the dialog
// closes and stored when the window closes.
void TForm1::onPortChosen(const QString &entry)
{
    m_selectedPort = entry;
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
        m_ports.append(portEntryName(n));
    } else {
        m_refusedDevices.append({device->path, error, reason});
    }
}

// A remembered port that is not in the list is kept aside, so that the status bar and the
// log can say which port was passed over.
bool TForm1::LoadPortSetting()
{
    m_passedOverPort.clear();
    const std::optional<QString> remembered = UserSettings::port();
    if (!remembered) {
        return false;
    }
    const int index = listIndexOf(*remembered);
    if (index < 0) {
        const int number = portNumberOf(*remembered);
        m_passedOverPort = number == 0 ? *remembered : portEntryName(number);
        return false;
    }
    selectListedPort(index);
    return true;
}

// Selects the port asked for at start when it is in the list; otherwise, and without such a
// request, the remembered port or else the first entry. False when the port asked for is not
// in the list: start-up then treats it as a port that did not open.
bool TForm1::selectStartPort()
{
    if (!m_requestedPort.isEmpty()) {
        const int index = listIndexOf(m_requestedPort);
        if (index >= 0) {
            selectListedPort(index);
            return true;
        }
        qCWarning(lcPorts, "--port %s: not among the ports that open", qPrintable(m_requestedPort));
    }
    if (!LoadPortSetting()) {
        selectListedPort(0);
    }
    if (!m_requestedPort.isEmpty()) {
        // The remembered port was not asked for: nothing was passed over.
        m_passedOverPort.clear();
        return false;
    }
    return true;
}

void TForm1::SavePortSetting()
{
    if (m_ports.isEmpty()) {
        return;
    }
    UserSettings::savePort(m_selectedPort);
}

bool TForm1::OpenSelectedPort()
{
    const std::optional<PortDevice> device = m_portTable.device(m_selectedPort);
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
    // The operator chose: a remembered port passed over at start is no longer news.
    m_passedOverPort.clear();
    if (!m_ports.isEmpty()) {
        if (OpenSelectedPort()) {
            notePortInUse();
        } else {
            ShowPortOpenFailed(m_selectedPort);
            if (m_closed) {
                return;
            }
            SetLinkLost();
        }
    }
    Timer1.start();
}

void TForm1::ShowSelectedDevice()
{
    if (!Form2) {
        return;
    }
    const std::optional<PortDevice> device = m_portTable.device(m_selectedPort);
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
// group or another program matters more than a device that is simply not there. With no
// device to try at all, that is what is told.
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
    if (!best) {
        best = diagnoseNoDevices(UserSettings::location());
    }
    m_portStatus = PortStatus{};
    m_portStatus.detail = best->text();
    ShowPortStatus();
    Form3->setHint(WithSettingsProblems(best->text()));
    Form3->exec();
}

// Why a port that is not in the list did not make it: its device was refused by the search,
// or it has no device at all.
PortDiagnosis TForm1::diagnoseUnlistedPort(const QString &entry) const
{
    const std::optional<PortDevice> device = m_portTable.device(entry);
    if (!device) {
        return diagnoseUnmappedPort(entry, UserSettings::location());
    }
    for (const RefusedDevice &refused : m_refusedDevices) {
        if (refused.path == device->path) {
            return diagnosePortOpen(refused.path, refused.error, refused.reason);
        }
    }
    return diagnosePortOpen(device->path, QSerialPort::OpenError, QString());
}

// entry: the port that did not open, the selected one or the one asked for on the command
// line. A listed port was just tried, so the port unit knows why; one that is not listed was
// refused by the search or has no device.
void TForm1::ShowPortOpenFailed(const QString &entry)
{
    const bool listed = listIndexOf(entry) >= 0;
    const QString tried = m_portUnit.lastDevice();
    const PortDiagnosis diagnosis =
        listed && !tried.isEmpty()
            ? diagnosePortOpen(tried, m_portUnit.lastOpenError(), m_portUnit.lastOpenErrorText())
            : diagnoseUnlistedPort(entry);
    const std::optional<PortDevice> device = m_portTable.device(entry);
    m_portStatus = PortStatus{};
    m_portStatus.entry = entry;
    m_portStatus.device = device ? device->path : QString();
    m_portStatus.failed = true;
    m_portStatus.why = PortStatus::words(diagnosis.kind);
    m_portStatus.detail = diagnosis.text();
    ShowPortStatus();
    Form4->setHint(WithSettingsProblems(diagnosis.text()));
    Form4->exec();
}

// The selected port is open. When the remembered port was passed over for it, the bar says
// so, and so does the log.
void TForm1::notePortInUse()
{
    const QString entry = m_selectedPort;
    const std::optional<PortDevice> device = m_portTable.device(entry);
    m_portStatus = PortStatus{};
    m_portStatus.entry = entry;
    m_portStatus.device = device ? device->path : QString();
    if (!m_passedOverPort.isEmpty()) {
        const PortDiagnosis why = diagnoseUnlistedPort(m_passedOverPort);
        m_portStatus.remembered = m_passedOverPort;
        m_portStatus.why = PortStatus::words(why.kind);
        m_portStatus.detail = why.text();
        logPassedOver(m_passedOverPort, m_portStatus);
    }
    ShowPortStatus();
}

// The log says it in the words of the system, whatever the window's language.
void TForm1::logPassedOver(const QString &remembered, const PortStatus &used) const
{
    const std::optional<PortDevice> device = m_portTable.device(remembered);
    QString why = QStringLiteral("no device in the port table");
    if (device) {
        why = device->path;
        for (const RefusedDevice &refused : m_refusedDevices) {
            if (refused.path == device->path) {
                why += QStringLiteral(": ") + refused.reason;
            }
        }
    }
    qCWarning(lcPorts).noquote()
        << QStringLiteral("the remembered port %1 is not among the ports that open (%2); "
                          "%3 (%4) is used instead")
               .arg(remembered, why, used.entry, used.device);
}

void TForm1::ShowPortStatus()
{
    // The bar is laid out with the window, before it is first shown.
    const int width = LabelPort->contentsRect().width();
    LabelPort->setText(m_portStatus.fitted(LabelPort->fontMetrics(), width));
    LabelPort->setToolTip(m_portStatus.toolTip());
}
