#pragma once

#include <QDateTime>
#include <QEventLoop>
#include <QObject>
#include <optional>

class HeaterSession;
struct CliOptions;
struct HeaterReadings;

// Reads mode, supply voltage and housing temperature once an interval and prints one row for
// each round, as text or as CSV. A round the heater does not answer prints its row with empty
// values and "no answer", and the monitor goes on. While the line itself is gone (an adapter
// pulled) no round is sent: the monitor waits for the line and resumes when it is back.
// SIGINT and SIGTERM end it once the round under way has printed its row.
class Monitor : public QObject
{
    Q_OBJECT

public:
    Monitor(HeaterSession &session, const CliOptions &options);
    int run();

private:
    // Waits until the time has come, the line is back, or a stop was asked for, whichever is
    // first: an event loop, so the exchange's events and the stop signal get through.
    void waitUntil(const QDateTime &due);
    void waitForLine();
    void requestStop();
    void printRow(const QDateTime &time, const std::optional<HeaterReadings> &status);

    HeaterSession &m_session;
    const CliOptions &m_options;
    bool m_lineUp = true;
    bool m_stopRequested = false;
    QEventLoop *m_waiting = nullptr; // the event loop of the wait under way, if any
};
