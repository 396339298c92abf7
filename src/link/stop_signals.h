#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// Turns the signals that ask a program to end (SIGINT, SIGTERM, and SIGHUP when the terminal
// or session goes away) into the Qt signal stopRequested(), emitted from the event loop: the
// handler itself only writes a byte into a pipe. It also ignores SIGXFSZ, so a write beyond
// the file-size limit fails with an error the program can report instead of killing it.
// One instance at a time; on Windows it does nothing.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // False when the pipe or a handler could not be set up; the program then ends only by
    // the signals' default action.
    bool isValid() const { return m_notifier != nullptr; }

signals:
    void stopRequested();

private:
    void onReadable();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
