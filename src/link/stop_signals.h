#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

// Turns SIGINT and SIGTERM into a Qt signal. The handler only writes one byte into a pipe;
// the event loop reads it and emits stopRequested().
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    bool isValid() const { return m_notifier != nullptr; }

signals:
    void stopRequested();

private:
    void onReadable();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
