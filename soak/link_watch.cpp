/*
 * Implements the watch: an event filter on Timer1 marks each tick's start and samples the link, a
 * timeout slot connected after the window's handlers marks its end, and reply, answer-timer and
 * port signals add samples and line counts.
 */
#include "link_watch.h"

#include "find_control.h"
#include "tform1.h"

#include <QEvent>
#include <QTimer>

LinkWatch::LinkWatch(TForm1 &form, QObject *parent)
    : QObject(parent), m_form(form), m_pollTimer(*findControl<QTimer>(form, "Timer1")),
      m_connected(form.isConnected())
{
    m_pollTimer.installEventFilter(this);
    // Connected after the window's own handlers, so these run once those have returned.
    connect(&m_pollTimer, &QTimer::timeout, this, &LinkWatch::onTickEnded);
    // The exchange's answer timer ends each unanswered send.
    connect(findControl<QTimer>(m_form.exchange(), "Timer2"), &QTimer::timeout, this,
            &LinkWatch::sample);
    connect(&m_form.portUnit(), &PortUnit::replyLatched, this, &LinkWatch::sample);
    connect(&m_form.portUnit(), &PortUnit::lineLost, this, [this] { ++m_lineLosses; });
    connect(&m_form.portUnit(), &PortUnit::lineRestored, this, [this] { ++m_lineReopens; });
}

bool LinkWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_pollTimer && event->type() == QEvent::Timer) {
        ++m_depth;
        ++m_ticksStarted;
        sample();
    }
    // Passes the event on rather than consuming it, so the timer event still reaches Timer1 and
    // the window's tick runs.
    return QObject::eventFilter(watched, event);
}

void LinkWatch::onTickEnded()
{
    --m_depth;
    sample();
    emit tickEnded(m_depth);
}

void LinkWatch::sample()
{
    if (m_form.isConnected() == m_connected) {
        return;
    }
    m_connected = m_form.isConnected();
    // The ternary picks the counter: a change to connected adds to m_ups, a change to disconnected
    // to m_losses.
    ++(m_connected ? m_ups : m_losses);
    emit linkChanged(m_connected);
}
