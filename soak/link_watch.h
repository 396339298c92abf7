#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTimer;
class TForm1;

// Watches the window's link from outside, without changing it.
//
// Connected is sampled after every event that can end a send of an exchange (a reply latched,
// a tick of the answer timer) and after every tick of Timer1, so a link that comes up is seen
// before it can be lost again, and the other way round: each change costs at least one
// exchange, and every exchange waits for one of those events.
//
// Ticks of Timer1 are counted as they start (an event filter on the timer sees its timer event
// before the window's handler runs) and as they end (a slot connected after the window's
// handler), which tells whether a tick is under way. Qt holds back a timer's next tick until
// its handler has returned, so ticks do not nest; the depth is counted all the same.
class LinkWatch : public QObject
{
    Q_OBJECT

public:
    explicit LinkWatch(TForm1 &form, QObject *parent = nullptr);

    bool connected() const { return m_connected; }
    int linkUps() const { return m_ups; }
    int linkLosses() const { return m_losses; }

    // The window's Timer1, whose ticks are watched.
    const QTimer &pollTimer() const { return m_pollTimer; }
    int tickDepth() const { return m_depth; }
    qint64 ticksStarted() const { return m_ticksStarted; }

    // The tool's own view of its line: the reader reports losing it and reopening it.
    int lineLosses() const { return m_lineLosses; }
    int lineReopens() const { return m_lineReopens; }
    bool lineDown() const { return m_lineLosses > m_lineReopens; }

    void sample();

signals:
    void linkChanged(bool connected);
    // A tick has ended; depth is what is still under way around it (0: none).
    void tickEnded(int depth);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTickEnded();

    TForm1 &m_form;
    QTimer &m_pollTimer;
    bool m_connected = false;
    int m_ups = 0;
    int m_losses = 0;
    int m_depth = 0;
    qint64 m_ticksStarted = 0;
    int m_lineLosses = 0;
    int m_lineReopens = 0;
};
