#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <mutex>

// A trace of what crossed the line, one line per event, for laying the tool's view of a
// session beside the heater's:
//
//     1234.567 TX FA 32 00 00 4A 0D cmdGetMode request sent
//     1241.002 RX FC 32 00 00 4C 0D cmdGetMode reply latched
//     2100.311 -- link lost
//
// Milliseconds since the trace was opened (monotonic), the direction as the writing program
// sees it, the bytes in hex (a rejected candidate shows all of its bytes), the command's name,
// and what came of it. Each line is written through at once, so the file survives a crash.
// Any thread may write.
class FrameTrace
{
public:
    enum class Direction
    {
        Sent,     // TX
        Received, // RX
        None      // --: an event without bytes
    };

    // One line of the trace, without its line end: the one format the tool, calvento-cli and
    // the virtual heater share.
    static QString formatLine(double milliseconds, Direction direction, const QByteArray &bytes,
                              const QString &what);

    // Appends to the file; false with the system's reason when it cannot be opened.
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_file.isOpen(); }

    void frame(Direction direction, const QByteArray &bytes, const QString &what);
    void event(const QString &what);

    // For an event noted now and written a little later: its time, and the write with it.
    double elapsedMs() const;
    void frameAt(double milliseconds, Direction direction, const QByteArray &bytes,
                 const QString &what);

private:
    void write(double milliseconds, Direction direction, const QByteArray &bytes,
               const QString &what);

    std::mutex m_mutex;
    QFile m_file;
    QElapsedTimer m_clock;
};
