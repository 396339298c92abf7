/*
 * Runs one command exchange: the request goes out up to three times, and between sends the loop
 * dispatches pending events and checks the port again at once, never blocking. The 300 ms timer
 * marks each answer period's end and stops itself; send restarts it only when idle.
 */
#include "busy_wait_exchange.h"

#include "port_unit.h"

#include <QCoreApplication>

BusyWaitExchange::BusyWaitExchange(PortUnit &port, QObject *parent) : QObject(parent), m_port(port)
{
    m_answerTimer.setInterval(kAnswerPeriodMs);
    connect(&m_answerTimer, &QTimer::timeout, this, [this] {
        m_answerTimedOut = true;
        m_answerTimer.stop();
    });
}

void BusyWaitExchange::send()
{
    m_port.ClearReplyReady();
    m_port.SendFrame(m_frame);
    m_answerTimedOut = false;
    if (!m_answerTimer.isActive()) {
        m_answerTimer.start();
    }
}

bool BusyWaitExchange::ExecuteCommand(std::uint8_t command, std::uint8_t argument)
{
    BuildRequestFrame(command, argument, m_frame);
    int sends = 1;
    send();
    for (;;) {
        // The only difference from the tool's exchange: nothing here ever blocks.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!m_port.PortOpen()) {
            m_answerTimer.stop();
            return false;
        }
        const bool replied = m_port.ReplyReady();
        if (replied && m_port.ReplyCommand() == command) {
            m_answerTimer.stop();
            return true;
        }
        // A reply with the wrong command ends the wait early, like a timeout.
        if (!m_answerTimedOut && !replied) {
            continue;
        }
        if (sends < kSendsPerCommand) {
            ++sends;
            send();
            continue;
        }
        m_answerTimer.stop();
        return false;
    }
}
