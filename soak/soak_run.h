#pragma once

#include "rss_sampler.h"
#include "soak_options.h"
#include "watchdog.h"
#include "wire_check.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

class ChaosDriver;
class LinkWatch;
class OperatorClicks;
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class VirtualHeater;

// One soak: the tool's windows set up as the program sets them up, with a private settings
// folder whose Devices entry COM1 leads to a virtual heater, then
//   faults    the heater misbehaves at random and an operator clicks, for the set time; should
//             the link be up when the time is over, the heater stays silent until the tool has
//             lost it, so that every run ends its faults with the link down;
//   recovery  every fault off and the line back; once the tool has reopened its line and the
//             tick under way has ended, the link must be up within two periods of Timer1,
//             and stay up for the three ticks after that;
// then the window is closed as a person closes it and the summary printed.
// Throughout, every run of bytes the heater receives is checked, resident memory is sampled
// every 2 s, and a watchdog ends the process if the GUI thread hangs.
class SoakRun : public QObject
{
    Q_OBJECT

public:
    explicit SoakRun(const SoakOptions &options, QObject *parent = nullptr);
    ~SoakRun() override;

    // Starts the tool and the faults; false (after saying why) when the tool could not start.
    bool start();

signals:
    void finished(int exitCode);

private:
    enum class Phase
    {
        Faults,
        LinkDown, // fault time is over but the link is up: the heater is silent until it drops
        LineBack, // faults off, waiting for the tool to have its line again
        TickEnd,  // waiting for the tick under way to end
        LinkBack, // waiting for the link
        Steady,   // the link must hold for a few ticks
        Done
    };

    bool startHeater();
    bool startWindows();
    void startMonitors();

    void onLineLost();
    void onCheck();
    void drainHeaterLog();
    void watchToolLine();
    void printProgress();
    void answerDialogs();

    void endFaultTime();
    void stopFaults();
    void advance();
    void onTickEnded(int depth);
    void tickUnderWayEnded();
    void linkIsBack();
    void fail(const QString &what);
    void finish();
    void closeAndReport();
    void report();
    void reportTraffic();
    void reportRecovery();
    void reportMemory(const RssSampler::Verdict &memory, qint64 warmupMs, bool judged);
    bool toolOnLine() const;

    qint64 nowMs() const { return m_clock.elapsed(); }
    static QString seconds(qint64 ms);

    SoakOptions m_options;
    Watchdog m_watchdog;
    QTemporaryDir m_config;
    std::unique_ptr<VirtualHeater> m_heater;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
    std::unique_ptr<TForm4> m_form4;
    std::unique_ptr<LinkWatch> m_link;
    std::unique_ptr<ChaosDriver> m_chaos;
    std::unique_ptr<OperatorClicks> m_operator;
    WireCheck m_wire;
    RssSampler m_rss;

    QElapsedTimer m_clock; // from the start of the faults
    QTimer m_faultEnd;
    QTimer m_check;
    QTimer m_rssTimer;
    QTimer m_heartbeat;
    QTimer m_recoveryPoll;
    QTimer m_dialogGuard;

    Phase m_phase = Phase::Faults;
    QStringList m_failures;
    QStringList m_dialogsShown;
    qint64 m_nextProgressMs = 0;
    qint64 m_toolOffLineSinceMs = -1;
    int m_lossesWithoutDrop = 0;
    qint64 m_lastDropMs = -1;
    qint64 m_lastRestoreMs = -1;
    qint64 m_lastReopenMs = -1;

    qint64 m_faultTimeOverMs = -1;
    qint64 m_faultsStoppedMs = -1;
    qint64 m_lineBackMs = -1;
    qint64 m_tickEndedMs = -1;
    bool m_tickWasUnderWay = false;
    qint64 m_ticksAtTickEnd = 0;
    qint64 m_linkBackMs = -1;
    qint64 m_ticksToLink = -1;
    bool m_linkLate = false;
    int m_lossesAtLinkBack = 0;
    int m_steadyTicks = 0;
    qint64 m_runMs = 0;
};
