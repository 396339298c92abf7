#pragma once

#include "stop_signals.h"

#include <QObject>

class QWidget;

// SIGTERM, SIGINT and SIGHUP close the given window as its close button would, so a logout,
// a closed terminal or a Ctrl-C still stores the port and sends the heater nothing more.
class CloseOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit CloseOnSignal(QWidget &window);

private:
    void onStopRequested();

    QWidget &m_window;
    StopSignals m_signals;
};
