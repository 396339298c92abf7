#include "port_reader.h"

#include "device_path.h"
#include "frame_trace.h"
#include "heater_commands.h"
#include "link_logging.h"
#include "reply_latch.h"

#include <QTimer>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace {

// While the line is gone the reader tries the same device again about once a second.
constexpr int kReopenIntervalMs = 1000;
constexpr int kWriteTimeoutMs = 1000;

} // namespace

PortReader::PortReader(ReplyLatch &latch, FrameTrace *trace)
    : m_latch(latch), m_reopenTimer(new QTimer(this)), m_trace(trace)
{
    m_reopenTimer->setInterval(kReopenIntervalMs);
    connect(m_reopenTimer, &QTimer::timeout, this, &PortReader::tryReopen);
}

PortReader::~PortReader() = default;

void PortReader::runInThread(const std::function<void()> &f)
{
    std::unique_lock lock(m_callMutex);
    m_pendingCall = f;
    m_callRan = false;
    lock.unlock();
    QMetaObject::invokeMethod(this, "runPending", Qt::QueuedConnection);
    lock.lock();
    m_callDone.wait(lock, [this] { return m_callRan; });
}

void PortReader::runPending()
{
    std::function<void()> call;
    {
        const std::lock_guard lock(m_callMutex);
        call = std::move(m_pendingCall);
    }
    call();
    {
        const std::lock_guard lock(m_callMutex);
        m_callRan = true;
    }
    m_callDone.notify_all();
}

bool PortReader::open(const QString &devicePath)
{
    m_devicePath = devicePath;
    if (!openDevice()) {
        qCWarning(lcLink).noquote() << QStringLiteral("cannot open %1: %2")
                                           .arg(resolveDevicePath(devicePath), m_lastOpenErrorText);
        return false;
    }
    qCDebug(lcLink).noquote() << "opened" << resolveDevicePath(devicePath);
    return true;
}

bool PortReader::openDevice()
{
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(resolveDevicePath(m_devicePath));
    port->setBaudRate(QSerialPort::Baud9600);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        m_lastOpenError = port->error();
        m_lastOpenErrorText = port->errorString();
        return false;
    }
    m_lastOpenError = QSerialPort::NoError;
    m_lastOpenErrorText.clear();
    // A pseudo-terminal has no modem lines: these two fail there, which is harmless.
    port->setDataTerminalReady(false);
    port->setRequestToSend(false);
    port->clearError();

    connect(port.get(), &QSerialPort::readyRead, this, &PortReader::onReadyRead);
    connect(port.get(), &QSerialPort::errorOccurred, this, &PortReader::onError);
    m_queue.clear();
    m_port = std::move(port);
    return true;
}

void PortReader::close()
{
    m_reopenTimer->stop();
    if (m_port) {
        m_port->disconnect(this);
        m_port->close();
        m_port.reset();
    }
    m_queue.clear();
    qCDebug(lcLink).noquote() << "closed" << m_devicePath;
}

void PortReader::write(const Frame &frame, const QString &traceNote)
{
    if (!m_port || !m_port->isOpen()) {
        return;
    }
    const QByteArray bytes(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size()));
    const qint64 written = m_port->write(bytes);
    if (m_trace) {
        m_pendingSend = PendingSend{m_trace->elapsedMs(), bytes, traceNote};
    }
    // readyRead may be emitted in here; onReadyRead is re-entrant for that reason.
    const bool sent = written == bytes.size() && m_port->waitForBytesWritten(kWriteTimeoutMs);
    tracePendingSend();
    if (!sent) {
        // The exchange resends when no answer comes; the reason is worth keeping.
        qCWarning(lcLink).noquote()
            << QStringLiteral("write to %1 failed: %2").arg(m_devicePath, m_port->errorString());
    }
}

// The line of a frame just sent is written after the frame has left, so the trace never
// delays it, and before the line of any reply to it.
void PortReader::tracePendingSend()
{
    if (m_pendingSend && m_trace) {
        m_trace->frameAt(m_pendingSend->ms, FrameTrace::Direction::Sent, m_pendingSend->bytes,
                         m_pendingSend->note);
    }
    m_pendingSend.reset();
}

void PortReader::onReadyRead()
{
    if (!m_port) {
        return;
    }
    tracePendingSend();
    const QByteArray arrived = m_port->readAll();
    std::optional<QByteArray> candidate = m_queue.append(arrived);
    if (!candidate) {
        return;
    }
    m_latch.clearReady();
    const auto reply =
        ParseReplyFrame(reinterpret_cast<const std::uint8_t *>(candidate->constData()),
                        std::size_t(candidate->size()));
    // Noted before the latch is published, so the trace shows the reply before whatever the
    // exchange does with it; the trace's own thread writes it.
    if (m_trace) {
        m_trace->frame(FrameTrace::Direction::Received, *candidate,
                       reply ? QLatin1String(commandName(reply->command)) +
                                   QLatin1String(" reply latched")
                             : QStringLiteral("candidate rejected"));
    }
    if (reply) {
        m_latch.publish(reply->command, reply->value);
        emit replyLatched();
    }
}

void PortReader::traceEvent(const char *what)
{
    if (m_trace) {
        m_trace->event(QLatin1String(what));
    }
}

void PortReader::onError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) {
        return;
    }
    const QString reason = m_port ? m_port->errorString() : QString();
    // Qt 6.4 also reports a read of zero bytes from a live line as an error. A line that has
    // not hung up is reopened at once, so the tool does not go deaf for a second.
    if (m_port && !lineHungUp()) {
        dropPort();
        if (openDevice()) {
            qCDebug(lcLink).noquote() << "reopened after an empty read:" << m_devicePath;
            return;
        }
    }
    // Qt keeps reporting a vanished line in a tight loop; close at the first report and
    // wait for the device to come back instead.
    if (m_port) {
        dropPort();
    }
    m_queue.clear();
    m_reopenTimer->start();
    qCWarning(lcLink).noquote() << QStringLiteral("line lost: %1 (%2)").arg(m_devicePath, reason);
    traceEvent("line lost");
    emit lineLost();
}

// Runs inside the port's own signal: the port is closed now and deleted later, never here.
void PortReader::dropPort()
{
    m_port->disconnect(this);
    m_port->close();
    m_port.release()->deleteLater();
}

bool PortReader::lineHungUp() const
{
#ifdef Q_OS_UNIX
    pollfd fd{int(m_port->handle()), POLLIN, 0};
    return ::poll(&fd, 1, 0) < 0 || (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    return true;
#endif
}

void PortReader::tryReopen()
{
    if (!openDevice()) {
        qCDebug(lcLink).noquote() << "reopen attempt failed:" << m_devicePath
                                  << m_lastOpenErrorText;
        return;
    }
    m_reopenTimer->stop();
    qCWarning(lcLink).noquote() << "line restored:" << m_devicePath;
    traceEvent("line restored");
    emit lineRestored();
}
