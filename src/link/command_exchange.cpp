#include "command_exchange.h"

#include "heater_commands.h"
#include "link_logging.h"
#include "port_unit.h"

#include <QCoreApplication>

CommandExchange::CommandExchange(PortUnit &port, QObject *parent) : QObject(parent), m_port(port)
{
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(kAnswerPeriodMs);
    // A coarse timer may fire 5 % early; three answer periods must not shrink below 900 ms.
    Timer2.setTimerType(Qt::PreciseTimer);
    connect(&Timer2, &QTimer::timeout, this, &CommandExchange::Timer2Timer);
}

std::uint8_t CommandExchange::ReplyValue() const
{
    return m_port.ReplyValue();
}

std::optional<std::uint8_t> CommandExchange::ask(std::uint8_t command, std::uint8_t argument)
{
    if (!ExecuteCommand(command, argument)) {
        return std::nullopt;
    }
    return ReplyValue();
}

void CommandExchange::Timer2Timer()
{
    m_answerTimedOut = true;
    Timer2.stop();
}

void CommandExchange::send(int number)
{
    m_port.ClearReplyReady();
    const char *name = commandName(m_command);
    if (number == 1) {
        m_port.SendFrame(m_frame);
    } else {
        m_port.SendFrame(m_frame,
                         m_port.trace()
                             ? QStringLiteral("%1 resend %2").arg(QLatin1String(name)).arg(number)
                             : QString());
        qCDebug(lcLink).noquote() << "resend" << number << "of" << name;
    }
    m_answerTimedOut = false;
    // Enabling a running timer changes nothing: after a reply with another code the period
    // under way runs on.
    if (!Timer2.isActive()) {
        Timer2.start();
    }
}

void CommandExchange::finish()
{
    Timer2.stop();
    m_commandBusy = false;
}

bool CommandExchange::ExecuteCommand(std::uint8_t command, std::uint8_t argument)
{
    if (m_commandBusy) {
        return false;
    }
    m_commandBusy = true;
    m_command = command;
    BuildRequestFrame(command, argument, m_frame);

    int sends = 1;
    send(sends);
    for (;;) {
        // Blocks until something happens: a timer tick, a click, or the reader's wake-up
        // after it has latched a reply. With the port gone nothing may ever come, so then
        // only what is pending is dispatched.
        QCoreApplication::processEvents(m_port.PortOpen() ? QEventLoop::WaitForMoreEvents
                                                          : QEventLoop::AllEvents);
        if (!m_port.PortOpen()) {
            finish();
            return false;
        }
        const bool replied = m_port.ReplyReady();
        if (replied && m_port.ReplyCommand() == command) {
            finish();
            return true;
        }
        if (!m_answerTimedOut && !replied) {
            continue;
        }
        if (sends < kSendsPerCommand) {
            ++sends;
            send(sends);
            continue;
        }
        qCDebug(lcLink).noquote() << "link lost:" << commandName(command) << "unanswered after"
                                  << kSendsPerCommand << "sends";
        m_port.traceEvent(QStringLiteral("link lost"));
        if (m_linkLost) {
            m_linkLost();
        }
        finish();
        return false;
    }
}
