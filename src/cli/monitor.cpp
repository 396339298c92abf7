/*
 * Prints the heater's mode, voltage and housing temperature once per interval, as text or as CSV,
 * until the requested count of rows is reached or a stop is requested. run paces the rounds.
 * waitUntil and waitForLine block in nested event loops, and m_waiting points at the running one
 * so that a stop request or the line's return can quit it early. The port's lineLost and
 * lineRestored signals keep m_lineUp current between rounds.
 */
#include "monitor.h"

#include "cli_command_line.h"
#include "cli_output.h"
#include "cli_text.h"
#include "exit_status.h"
#include "heater_modes.h"
#include "heater_session.h"
#include "heater_status.h"
#include "readout_format.h"
#include "stop_signals.h"

#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <memory>

namespace {

// The names of the columns are keys for scripts, English in every language; mode_key is the
// mode's stable key, mode_name its name as shown.
const char kCsvHeader[] = "time,mode,mode_key,mode_name,voltage_v,housing_c\n";
const QString kNoAnswerKey = QStringLiteral("no_answer");

QString noAnswer()
{
    return CliText::tr("no answer");
}

// A mode name holds no comma or quote today; quote it all the same if one ever does.
QString csvField(const QString &text)
{
    // Quoting follows the usual CSV rule of doubling inner quotes: a"b becomes "a""b".
    if (!text.contains(u',') && !text.contains(u'"')) {
        return text;
    }
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

Monitor::Monitor(HeaterSession &session, const CliOptions &options)
    : m_session(session), m_options(options)
{
    // The line state is tracked from the port's signals. When the line comes back, it also wakes
    // waitForLine if that function is blocked.
    connect(&m_session.port(), &PortUnit::lineLost, this, [this] { m_lineUp = false; });
    connect(&m_session.port(), &PortUnit::lineRestored, this, [this] {
        m_lineUp = true;
        if (m_waiting) {
            m_waiting->quit();
        }
    });
}

void Monitor::requestStop()
{
    m_stopRequested = true;
    if (m_waiting) {
        m_waiting->quit();
    }
}

void Monitor::waitUntil(const QDateTime &due)
{
    // Nothing to wait for when the due time has already passed or a stop was requested.
    const qint64 ms = QDateTime::currentDateTime().msecsTo(due);
    if (ms <= 0 || m_stopRequested) {
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The longest interval, 86400 s, is 86,400,000 ms, which fits in an int.
    timer.start(int(ms));
    m_waiting = &loop;
    loop.exec();
    m_waiting = nullptr;
}

void Monitor::waitForLine()
{
    if (m_lineUp || m_stopRequested) {
        return;
    }
    printError(CliText::tr("%1: the line is gone; waiting for it")
                   .arg(localTimeText(QDateTime::currentDateTime())));
    QEventLoop loop;
    m_waiting = &loop;
    // The loop only quits on lineRestored or on a stop request; the condition is checked again
    // each time exec returns.
    while (!m_lineUp && !m_stopRequested) {
        loop.exec();
    }
    m_waiting = nullptr;
    if (m_lineUp) {
        printError(
            CliText::tr("%1: the line is back").arg(localTimeText(QDateTime::currentDateTime())));
    }
}

void Monitor::printRow(const QDateTime &time, const std::optional<HeaterReadings> &status)
{
    const QString when = localTimeText(time);
    if (m_options.csv) {
        if (!status) {
            // An unanswered round still gets its row: the time, empty mode, voltage and
            // temperature fields, plus the no_answer key and its name as shown.
            printOut(QStringLiteral("%1,,%2,%3,,\n").arg(when, kNoAnswerKey, csvField(noAnswer())));
            return;
        }
        const char *key = heaterModeKey(status->mode);
        printOut(QStringLiteral("%1,%2,%3,%4,%5,%6\n")
                     .arg(when)
                     .arg(status->mode)
                     .arg(key ? QLatin1String(key) : QLatin1String(),
                          csvField(heaterModeName(status->mode)), voltsText(status->rawVoltage))
                     .arg(status->housingTemperature));
        return;
    }
    if (!status) {
        printOut(QStringLiteral("%1  %2\n").arg(when, noAnswer()));
        return;
    }
    printOut(CliText::tr("%1  mode %2  %3 V  %4 °C\n")
                 .arg(when, modeText(status->mode), voltsText(status->rawVoltage))
                 .arg(status->housingTemperature));
}

int Monitor::run()
{
    StopSignals stopSignals;
    connect(&stopSignals, &StopSignals::stopRequested, this, &Monitor::requestStop);
    if (m_options.csv) {
        printOut(QString::fromLatin1(kCsvHeader));
    }
    // For example, 0.1 s becomes 100 ms.
    const qint64 intervalMs = std::llround(m_options.intervalSeconds * 1000.0);
    QDateTime due = QDateTime::currentDateTime();
    // A count of 0 never ends the loop; only a stop request does.
    for (int rows = 0; m_options.count == 0 || rows < m_options.count;) {
        waitUntil(due);
        waitForLine();
        if (m_stopRequested) {
            break;
        }
        const QDateTime started = QDateTime::currentDateTime();
        printRow(started, m_session.readStatus());
        ++rows;
        // Rounds keep their rhythm; one that started a whole interval late (it waited for the
        // line) starts the rhythm afresh rather than be followed by a burst.
        due = due.addMSecs(intervalMs);
        // For example, with a 1000 ms interval and a due time of 5000, a round that waited for the
        // line and started at 8000 sets due to 6000. That is not after 8000, so due becomes 9000
        // instead.
        if (due <= started) {
            due = started.addMSecs(intervalMs);
        }
        if (m_stopRequested) {
            break;
        }
    }
    // The status is 0 however the run ended, including when rounds went unanswered or a stop was
    // requested.
    return kExitDone;
}
