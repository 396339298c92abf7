#pragma once

#include "frames.h"

#include <QObject>
#include <QTimer>
#include <cstdint>

class PortUnit;

// The command exchange as a naive port would write it: the same three sends 300 ms apart,
// but its wait dispatches whatever is pending and comes straight back, over and over, instead
// of sleeping until something happens. It exists only to be measured against the real
// exchange; the tool never uses it.
class BusyWaitExchange : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAnswerPeriodMs = 300;
    static constexpr int kSendsPerCommand = 3;

    explicit BusyWaitExchange(PortUnit &port, QObject *parent = nullptr);

    bool ExecuteCommand(std::uint8_t command, std::uint8_t argument);

private:
    void send();

    PortUnit &m_port;
    QTimer m_answerTimer;
    Frame m_frame{};
    bool m_answerTimedOut = false;
};
