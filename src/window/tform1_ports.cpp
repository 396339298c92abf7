// The port list, the remembered port and the configuration command.
#include "link_logging.h"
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
#include <QFileInfo>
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
    m_permissionDenied.clear();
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
    const QSerialPort::SerialPortError error = PortUnit::ProbeDevice(device->path);
    if (error == QSerialPort::NoError) {
        Form2->ComboBox1->addItem(PortEntryName(n));
    } else if (error == QSerialPort::PermissionError) {
        m_permissionDenied.append(device->path);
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
    QString text;
    if (device) {
        text = device->path;
        if (!device->description.isEmpty()) {
            text += QStringLiteral("\n") + device->description;
        }
    }
    Form2->DeviceLabel->setText(text);
}

// On Linux a serial device usually belongs to a group (dialout) that a new user is not in;
// name the device, its group and the fix rather than leave the user guessing.
QString TForm1::PermissionHint(const QString &devicePath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(devicePath);
    return {};
#else
    const QString group = QFileInfo(devicePath).group();
    return QStringLiteral("%1: достъпът е отказан (група %2).\n"
                          "sudo usermod -aG %2 $USER, после влезте отново.")
        .arg(devicePath, group.isEmpty() ? QStringLiteral("dialout") : group);
#endif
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

void TForm1::ShowNoPortFound()
{
    Form3->setHint(WithSettingsProblems(m_permissionDenied.isEmpty()
                                            ? QString()
                                            : PermissionHint(m_permissionDenied.constFirst())));
    Form3->exec();
}

void TForm1::ShowPortOpenFailed()
{
    const bool denied = m_portUnit.lastOpenError() == QSerialPort::PermissionError;
    Form4->setHint(
        WithSettingsProblems(denied ? PermissionHint(m_portUnit.lastDevice()) : QString()));
    Form4->exec();
}
