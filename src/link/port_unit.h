#pragma once

#include "frames.h"
#include "reply_latch.h"

#include <QObject>
#include <QSerialPort>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

class FrameTrace;
class PortReader;

// The single serial port through which the heater is reached. OpenPort, ClosePort and
// SendFrame run on the GUI thread; the reader thread receives and fills the reply latch.
class PortUnit : public QObject
{
    Q_OBJECT

public:
    explicit PortUnit(QObject *parent = nullptr);
    ~PortUnit() override;

    // Where a port-list entry ("COM7") finds its device. The port table belongs to the host
    // around the wire, so whoever owns the port hands its lookup in.
    using DeviceLookup = std::function<std::optional<QString>(const QString &portName)>;
    void setDeviceLookup(DeviceLookup lookup) { m_deviceLookup = std::move(lookup); }

    // Takes a port-list entry such as "COM7" and opens the device the lookup gives for it.
    // Called only while no port is open.
    bool OpenPort(const QString &portName);
    // Opens a device path directly.
    bool OpenDevice(const QString &devicePath);
    void ClosePort();
    // Writes the frame when a port is open; returns once the write completed or failed.
    // traceNote: what the trace says of the frame (default: "<command> request sent").
    void SendFrame(const Frame &frame, const QString &traceNote = {});

    bool PortOpen() const { return m_portOpen; }

    // Whether a device can be opened exclusively right now; it is closed again at once.
    // errorText, when given, receives the system's reason for a failure.
    static QSerialPort::SerialPortError ProbeDevice(const QString &devicePath,
                                                    QString *errorText = nullptr);

    // The reply latch.
    bool ReplyReady() const { return m_latch.ready(); }
    std::uint8_t ReplyCommand() const { return m_latch.command(); }
    std::uint8_t ReplyValue() const { return m_latch.value(); }
    void ClearReplyReady() { m_latch.clearReady(); }

    // Where every frame and line event is traced, or nothing; set while the port is closed.
    // The trace must outlive the port unit.
    void setTrace(FrameTrace *trace) { m_trace = trace; }
    FrameTrace *trace() const { return m_trace; }
    // An event without bytes (link up, link lost) into the trace, when there is one.
    void traceEvent(const QString &what) const;

    // Why the last OpenPort failed, and the device it tried; for the error dialogs.
    QSerialPort::SerialPortError lastOpenError() const { return m_lastOpenError; }
    QString lastOpenErrorText() const { return m_lastOpenErrorText; }
    QString lastDevice() const { return m_lastDevice; }

signals:
    // Emitted on the GUI thread after the reader has latched a reply; it is what wakes a
    // waiting exchange.
    void replyLatched();
    void lineLost();
    void lineRestored();

private:
    ReplyLatch m_latch;
    QThread m_thread;
    std::unique_ptr<PortReader> m_reader;
    bool m_portOpen = false;
    QSerialPort::SerialPortError m_lastOpenError = QSerialPort::NoError;
    QString m_lastOpenErrorText;
    QString m_lastDevice;
    FrameTrace *m_trace = nullptr;
    DeviceLookup m_deviceLookup;
};
