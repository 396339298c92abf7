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

QString FrameTrace::formatLine(double milliseconds, Direction direction, const QByteArray &bytes,
                               const QString &what)
{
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
    return true;
}

double FrameTrace::elapsedMs() const
{
    return m_clock.isValid() ? double(m_clock.nsecsElapsed()) / 1e6 : 0.0;
}

void FrameTrace::frame(Direction direction, const QByteArray &bytes, const QString &what)
{
    write(elapsedMs(), direction, bytes, what);
}

void FrameTrace::frameAt(double milliseconds, Direction direction, const QByteArray &bytes,
                         const QString &what)
{
    write(milliseconds, direction, bytes, what);
}

void FrameTrace::event(const QString &what)
{
    write(elapsedMs(), Direction::None, {}, what);
}

void FrameTrace::write(double milliseconds, Direction direction, const QByteArray &bytes,
                       const QString &what)
{
    const std::lock_guard lock(m_mutex);
    if (m_file.isOpen()) {
        m_file.write(formatLine(milliseconds, direction, bytes, what).toUtf8() + '\n');
    }
}
