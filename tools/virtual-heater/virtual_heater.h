#pragma once

#include "device_link.h"
#include "heater_faults.h"
#include "heater_model.h"
#include "pseudo_terminal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <termios.h>
#include <thread>

class FrameTrace;

struct HeaterRecord
{
    qint64 atUs = 0; // VirtualHeater::nowUs() when the bytes were read or written
    QByteArray bytes;
};

// The simulated heater controller at the far end of a real pseudo-terminal. It runs on a
// thread of its own; every public function may be called from any thread and returns at once.
//
// Faults take effect from the next request; a reply already planned keeps the shape it got.
// While the line is away the heater keeps its state and logs, and writes nothing.
class VirtualHeater
{
public:
    VirtualHeater();
    ~VirtualHeater();
    VirtualHeater(const VirtualHeater &) = delete;
    VirtualHeater &operator=(const VirtualHeater &) = delete;

    bool start();
    void stop();
    QString slavePath() const; // empty while the line is away
    QString devicePath() const;
    static qint64 nowUs();

    // Everything received, split into runs at each 0x0D (a run is logged when its 0x0D
    // arrives), and every write the heater made, each with its time.
    QList<HeaterRecord> received() const;
    QList<int> receivedCommands() const;
    QList<HeaterRecord> sent() const;
    void clearLog();
    bool waitForRequests(int count, int timeoutMs) const;
    // A long-running heater may turn the log off; it is on at start.
    void setLogging(bool on);

    void setSilent(bool on);
    // Silence for one command only: the heater goes on answering every other one.
    void setSilentTo(std::uint8_t command, bool on);
    void setAnswerOnly(int n);
    void setWrongCode(std::optional<std::uint8_t> code);
    void setReplyDelayMs(int ms);
    void setNoise(const QByteArray &bytes);
    void setSplitReplyMs(int pauseMs);
    void setDoubleReply(bool on);
    // Each reply byte is written on its own, the first no earlier than one frame time
    // (6.25 ms) after the request's 0x0D arrived, then one every 1.0417 ms; a reply never
    // starts before the previous one has ended.
    void setWireTime(bool on);
    // The model still acts on the request; only the answered value is replaced.
    void setValueOverride(std::uint8_t command, std::optional<std::uint8_t> value);
    void writeRaw(const QByteArray &bytes);
    // Noise written as fast as the line takes it, while no reply is waiting to go out; the
    // heater still reads and answers requests in between.
    void setFlood(bool on);
    // Every run received and every write made go into the trace as well; it must outlive
    // the heater.
    void setTrace(FrameTrace *trace);
    void dropLine();
    void restoreLine();
    bool lineUp() const;
    // The line settings the client has given the slave, as the master sees them.
    std::optional<termios> lineAttributes() const;

    HeaterState state() const;
    void setState(const HeaterState &state);
    static HeaterState factoryState();
    // Voltage and temperature drift by one around their centres unless this is turned off.
    void setDrift(bool on);

private:
    void run();
    qint64 pollTimeoutUs(qint64 now) const;
    void wake();
    void drainWakePipe();
    bool openLine();
    void closeLine();
    void readLine(qint64 now);
    void takeRun(const QByteArray &run, qint64 now);
    void answer(const Frame &request, qint64 now);
    void enqueue(ScheduledWrite write);
    void flushDue(qint64 now);
    void writeFlood();
    void traceWrite(const QByteArray &bytes);
    void logRecord(QList<HeaterRecord> &log, qint64 now, const QByteArray &bytes);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_receivedChanged;
    std::thread m_thread;
    bool m_running = false;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;

    PseudoTerminal m_terminal;
    DeviceLink m_link;
    quint64 m_lineGeneration = 0; // changes whenever the master descriptor is closed or opened
    QByteArray m_partialRun;
    std::deque<ScheduledWrite> m_outgoing; // ordered by due time
    bool m_outputBlocked = false;          // the master took only part of a write
    qint64 m_lineFreeUs = 0;

    mutable HeaterModel m_model;
    HeaterFaults m_faults;
    int m_requestsSinceAnswerOnly = 0;
    bool m_flood = false;
    FrameTrace *m_trace = nullptr;
    std::minstd_rand m_floodRandom{20261217};

    bool m_logging = true;
    QList<HeaterRecord> m_received;
    QList<int> m_receivedCommands;
    QList<HeaterRecord> m_sent;
};
