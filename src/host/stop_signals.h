#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// Turns what asks a program to end into the Qt signal stopRequested(), emitted from the event
// loop. One instance at a time.
// Unix: SIGINT, SIGTERM, and SIGHUP when the terminal or session goes away; the handler itself
// only writes a byte into a pipe. It also ignores SIGXFSZ, so a write beyond the file-size
// limit fails with an error the program can report instead of killing it.
// Windows: Ctrl-C and Ctrl-Break, the console window closed, logoff and shutdown as a console
// program hears them, and the end of the session (WM_ENDSESSION) as a hidden window hears it.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // False when the pipe or a handler could not be set up; the program then ends only by
    // the system's default action.
    bool isValid() const { return m_valid; }

signals:
    void stopRequested();

private:
    void onReadable();

    bool m_valid = false;
    std::unique_ptr<QSocketNotifier> m_notifier; // Unix: the pipe's reading end
};
