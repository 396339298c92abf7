/*
 * Lets any thread note an event: the note goes into a queue under a mutex, and one writer thread
 * started by open formats and writes it. frame and event stamp the time and pass to frameAt, which
 * drops notes before open or after a write failure. writeLoop takes the whole queue at once,
 * writes it without the lock, then wakes flush. The destructor sets the stop flag and joins, and
 * since the loop ends only on an empty queue, lines noted before destruction are still written.
 */
#include "frame_trace.h"

namespace {

const char *directionText(FrameTrace::Direction direction)
{
    switch (direction) {
    case FrameTrace::Direction::Sent:
        return "TX";
    case FrameTrace::Direction::Received:
        return "RX";
    case FrameTrace::Direction::None:
        break;
    }
    return "--";
}

} // namespace

FrameTrace::~FrameTrace()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // There is no thread to join when open never succeeded.
    if (m_writer.joinable()) {
        m_writer.join();
    }
}

QString FrameTrace::formatLine(double milliseconds, Direction direction, const QByteArray &bytes,
                               const QString &what)
{
    // For example, 1234.5674 ms becomes "1234.567", padded on the left to 12 characters; bytes
    // become upper-case hex pairs separated by spaces.
    QString line = QString::number(milliseconds, 'f', 3).rightJustified(12) + QLatin1Char(' ') +
                   QLatin1String(directionText(direction));
    if (!bytes.isEmpty()) {
        line += QLatin1Char(' ') + QString::fromLatin1(bytes.toHex(' ').toUpper());
    }
    if (!what.isEmpty()) {
        line += QLatin1Char(' ') + what;
    }
    return line;
}

bool FrameTrace::open(const QString &path, QString *error)
{
    m_file.setFileName(path);
    // Unbuffered: every line goes to the system as it is written.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (error) {
            *error = m_file.errorString();
        }
        return false;
    }
    m_clock.start();
    m_writer = std::thread([this] { writeLoop(); });
    return true;
}

void FrameTrace::flush()
{
    std::unique_lock lock(m_mutex);
    // Waits until the queue is empty and the writer is idle; it also returns when no writer was
    // ever started, so flushing a trace that was never opened does not hang.
    m_changed.wait(lock,
                   [this] { return (m_pending.empty() && !m_writing) || !m_writer.joinable(); });
}

QString FrameTrace::failure() const
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

double FrameTrace::elapsedMs() const
{
    // Gives 0 before open, since the clock is started only there.
    return m_clock.isValid() ? double(m_clock.nsecsElapsed()) / 1e6 : 0.0;
}

void FrameTrace::frame(Direction direction, const QByteArray &bytes, const QString &what)
{
    frameAt(elapsedMs(), direction, bytes, what);
}

void FrameTrace::event(const QString &what)
{
    frameAt(elapsedMs(), Direction::None, {}, what);
}

void FrameTrace::frameAt(double milliseconds, Direction direction, const QByteArray &bytes,
                         const QString &what)
{
    {
        const std::lock_guard lock(m_mutex);
        // Before open there is no writer; after a failure, notes are dropped so that the file has
        // no holes.
        if (!m_writer.joinable() || !m_failure.isEmpty()) {
            return;
        }
        m_pending.push_back({milliseconds, direction, bytes, what});
    }
    m_changed.notify_all();
}

void FrameTrace::writeLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_pending.empty() || m_stopping; });
        if (m_pending.empty()) {
            return; // stopping, and everything noted is written
        }
        // Swapping takes the whole backlog in one step, so threads that note events wait only for
        // the swap and never for the disk.
        std::deque<Entry> taken;
        taken.swap(m_pending);
        // Lets flush tell that taken entries are still being written while m_pending is already
        // empty.
        m_writing = true;
        lock.unlock();
        QString failed;
        for (const Entry &entry : taken) {
            const QByteArray line =
                formatLine(entry.milliseconds, entry.direction, entry.bytes, entry.what).toUtf8() +
                '\n';
            // A short write counts as a failure, and the rest of this batch is skipped.
            if (m_file.write(line) != line.size()) {
                failed = m_file.errorString();
                break;
            }
        }
        lock.lock();
        m_writing = false;
        // Only the first failure's reason is kept.
        if (!failed.isEmpty() && m_failure.isEmpty()) {
            // A trace with holes would mislead: the rest is dropped, and the program says so.
            m_failure = failed;
            m_stopping = true;
            m_pending.clear();
        }
        m_changed.notify_all();
    }
}
