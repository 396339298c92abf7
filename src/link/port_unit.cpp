/*
 * Owns the reader thread and at most one PortReader, created on open and destroyed on close. Each
 * call into the reader goes through runInThread, which blocks the caller until the call has run,
 * so the QSerialPort is touched only in the reader thread. The reader's signals are forwarded
 * through queued connections to this object's thread.
 */
#include "port_unit.h"

#include "device_path.h"
#include "frame_trace.h"
#include "heater_commands.h"
#include "port_reader.h"

PortUnit::PortUnit(QObject *parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("PortReader"));
}

PortUnit::~PortUnit()
{
    // Closing here stops the reader thread before the QThread member is destroyed.
    ClosePort();
}

bool PortUnit::OpenPort(const QString &portName)
{
    // A failed lookup leaves the channel closed and records DeviceNotFoundError with a text naming
    // the entry.
    m_portOpen = false;
    const std::optional<QString> device =
        m_deviceLookup ? m_deviceLookup(portName) : std::optional<QString>();
    if (!device) {
        m_lastDevice.clear();
        m_lastOpenError = QSerialPort::DeviceNotFoundError;
        m_lastOpenErrorText = QStringLiteral("%1 is not in the port table").arg(portName);
        return false;
    }
    return OpenDevice(*device);
}

bool PortUnit::OpenDevice(const QString &devicePath)
{
    // Callers open only a closed channel; should one not, the old reader must not be lost.
    ClosePort();
    m_lastDevice = devicePath;

    auto reader = std::make_unique<PortReader>(m_latch, m_trace);
    reader->moveToThread(&m_thread);
    m_thread.start();

    bool opened = false;
    // Capturing opened by reference holds because runInThread returns only after the lambda has
    // run.
    reader->runInThread([&] { opened = reader->open(devicePath); });
    m_lastOpenError = reader->lastOpenError();
    m_lastOpenErrorText = reader->lastOpenErrorText();
    // On failure the thread is stopped, and the reader, never stored, is deleted on return.
    if (!opened) {
        m_thread.quit();
        m_thread.wait();
        return false;
    }

    // Queued, so the signals arrive on this object's thread rather than in the reader thread.
    connect(reader.get(), &PortReader::replyLatched, this, &PortUnit::replyLatched,
            Qt::QueuedConnection);
    connect(reader.get(), &PortReader::lineLost, this, &PortUnit::lineLost, Qt::QueuedConnection);
    connect(reader.get(), &PortReader::lineRestored, this, &PortUnit::lineRestored,
            Qt::QueuedConnection);
    m_reader = std::move(reader);
    m_portOpen = true;
    return true;
}

QSerialPort::SerialPortError PortUnit::ProbeDevice(const QString &devicePath, QString *errorText)
{
    QSerialPort probe;
    probe.setPortName(resolveDevicePath(devicePath));
    if (!probe.open(QIODevice::ReadWrite)) {
        if (errorText) {
            *errorText = probe.errorString();
        }
        // An open that fails without an error code still reports OpenError, so a failure never
        // reads as NoError.
        return probe.error() == QSerialPort::NoError ? QSerialPort::OpenError : probe.error();
    }
    probe.close();
    return QSerialPort::NoError;
}

void PortUnit::ClosePort()
{
    if (!m_portOpen) {
        return;
    }
    m_portOpen = false;
    PortReader *reader = m_reader.get();
    // The port is closed inside the reader thread, and the thread is stopped before the reader is
    // deleted here.
    reader->runInThread([reader] { reader->close(); });
    m_thread.quit();
    m_thread.wait();
    m_reader.reset();
}

void PortUnit::SendFrame(const Frame &frame, const QString &traceNote)
{
    if (!m_portOpen) {
        return;
    }
    PortReader *reader = m_reader.get();
    QString note;
    if (m_trace) {
        // frame[1] names the command in the default note; no note is built without a trace.
        note = traceNote.isEmpty()
                   ? QLatin1String(commandName(frame[1])) + QLatin1String(" request sent")
                   : traceNote;
    }
    // The frame is copied into the call, and SendFrame returns only after the write has finished
    // or failed.
    reader->runInThread([reader, frame, note] { reader->write(frame, note); });
}

void PortUnit::traceEvent(const QString &what) const
{
    if (m_trace) {
        m_trace->event(what);
    }
}
