#pragma once

#include "candidate_queue.h"
#include "frames.h"

#include <QObject>
#include <QSerialPort>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class FrameTrace;
class QTimer;
class ReplyLatch;

// The half of the channel that lives in the reader thread. The QSerialPort is created and
// used here only: it is not thread-safe. Calls come in from PortUnit through runInThread;
// a latched reply goes out as the replyLatched signal.
class PortReader : public QObject
{
    Q_OBJECT

public:
    // The trace, when given, must outlive the reader.
    explicit PortReader(ReplyLatch &latch, FrameTrace *trace = nullptr);
    ~PortReader() override;

    // Opens the device exclusively at 9600 8N1 without flow control, DTR and RTS off.
    bool open(const QString &devicePath);
    void close();
    // traceNote: what the trace says of this frame, when there is a trace.
    void write(const Frame &frame, const QString &traceNote = QString());

    QSerialPort::SerialPortError lastOpenError() const { return m_lastOpenError; }
    // The system's own words for the failed open.
    QString lastOpenErrorText() const { return m_lastOpenErrorText; }

    // Runs f in the reader thread and returns once it has run: a blocking queued call whose
    // handoff goes through a standard mutex, which ThreadSanitizer can follow (Qt's own
    // blocking call synchronizes inside the uninstrumented Qt libraries).
    void runInThread(const std::function<void()> &f);

signals:
    void replyLatched();
    void lineLost();
    void lineRestored();

private:
    Q_INVOKABLE void runPending();
    bool openDevice();
    void traceEvent(const char *what);
    void tracePendingSend();
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void tryReopen();
    // Whether the open port's line has really gone (hung up or failed), not just read empty.
    bool lineHungUp() const;
    void dropPort();

    ReplyLatch &m_latch;
    QString m_devicePath;
    std::unique_ptr<QSerialPort> m_port;
    CandidateQueue m_queue;
    QTimer *m_reopenTimer;
    QSerialPort::SerialPortError m_lastOpenError = QSerialPort::NoError;
    QString m_lastOpenErrorText;
    FrameTrace *m_trace;
    // A frame handed to the port, traced once it has gone out or a reply has come.
    struct PendingSend
    {
        double ms = 0;
        QByteArray bytes;
        QString note;
    };
    std::optional<PendingSend> m_pendingSend;

    std::mutex m_callMutex;
    std::condition_variable m_callDone;
    std::function<void()> m_pendingCall;
    bool m_callRan = false;
};
