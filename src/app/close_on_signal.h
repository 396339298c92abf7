#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// SIGTERM and SIGINT close the given window as its close button would, so a logout or a
// Ctrl-C still stores the port. The handler only writes a byte into a pipe; the window is
// closed from the event loop. Does nothing on Windows.
class CloseOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit CloseOnSignal(QWidget &window);
    ~CloseOnSignal() override;

private:
    void onSignal();

    QWidget &m_window;
    QSocketNotifier *m_notifier = nullptr;
};
