#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// A trace of what crossed the line, one line per event, for laying the tool's view of a
// session beside the heater's:
//
//     1234.567 TX FA 32 0F 0F 4A 0D cmdGetMode request sent
//     1234.642 RX FC 32 0F 0F 4C 0D cmdGetMode reply latched
//     2100.311 -- link lost
//
// Milliseconds since the trace was opened (monotonic), the direction as the writing program
// sees it, the bytes in hex (a rejected candidate shows all of its bytes), the command's name,
// and what came of it.
//
// Any thread may note an event; the time is taken then. The lines are formatted and written
// by a thread of the trace's own, each with a write of its own as soon as it is noted, so the
// threads that talk to the heater never wait for the disk and the file survives a crash.
class FrameTrace
{
public:
    enum class Direction
    {
        Sent,     // TX
        Received, // RX
        None      // --: an event without bytes
    };

    FrameTrace() = default;
    ~FrameTrace();
    FrameTrace(const FrameTrace &) = delete;
    FrameTrace &operator=(const FrameTrace &) = delete;

    // One line of the trace, without its line end: the one format the tool, calvento-cli and
    // the virtual heater share.
    static QString formatLine(double milliseconds, Direction direction, const QByteArray &bytes,
                              const QString &what);

    // Appends to the file; false with the system's reason when it cannot be opened.
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_file.isOpen(); }
    // Returns once every line noted so far is written.
    void flush();
    // The system's reason when a line could not be written; nothing more is written then.
    QString failure() const;

    void frame(Direction direction, const QByteArray &bytes, const QString &what);
    void event(const QString &what);

    // For an event noted a little after it happened: its time, and the note with it.
    double elapsedMs() const;
    void frameAt(double milliseconds, Direction direction, const QByteArray &bytes,
                 const QString &what);

private:
    struct Entry
    {
        double milliseconds = 0;
        Direction direction = Direction::None;
        QByteArray bytes;
        QString what;
    };

    void writeLoop();

    QFile m_file;
    QElapsedTimer m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Entry> m_pending;
    bool m_writing = false; // the writer holds entries taken from m_pending
    bool m_stopping = false;
    QString m_failure;
    std::thread m_writer;
};
