#include "soak_run.h"

#include "chaos_driver.h"
#include "link_watch.h"
#include "operator_clicks.h"
#include "port_table.h"
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"
#include "user_settings.h"
#include "virtual_heater.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QSettings>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kHangLimitMs = 30'000;
// Not a multiple of Timer1's period, or the check could fall due with every tick and always find
// an exchange under way.
constexpr int kCheckEveryMs = 730;
constexpr int kRssEveryMs = 2000;
constexpr int kHeartbeatMs = 500;
constexpr int kRecoveryPollMs = 20;
constexpr int kDialogGuardMs = 50;
constexpr qint64 kWarmupMaxMs = 60'000;
constexpr qint64 kRssMarginKb = 2048;
// The reader tries a vanished line again once a second; a drop lasts at most 3 s.
constexpr qint64 kLineBackLimitMs = 10'000;
// A linked tick polls once a second and a silent poll fails after 0.9 s.
constexpr qint64 kLinkDownLimitMs = 10'000;
// No tick lasts longer than about 17 s, and with the heater answering again far less.
constexpr qint64 kTickEndLimitMs = 25'000;
constexpr int kLinkTicks = 2;
// How long a link that came too late is still waited for, to tell whether it came at all.
constexpr qint64 kLateLinkLimitMs = 20'000;
constexpr int kSteadyTicks = 3;
constexpr qint64 kSteadyLimitMs = 15'000;
constexpr int kHeaterPort = 1;
// After the port has closed, time for the heater to log what was already on the line.
constexpr int kLogSettleMs = 200;
constexpr int kSeedOperatorOffset = 1;

// A sanitizer's own bookkeeping grows by design (AddressSanitizer holds freed memory in
// quarantine), so memory is only judged in a plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString megabytes(qint64 kb)
{
    return QString::number(double(kb) / 1024.0, 'f', 2) + QStringLiteral(" MB");
}

} // namespace

SoakRun::SoakRun(const SoakOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_watchdog(kHangLimitMs)
{
    m_heartbeat.setInterval(kHeartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] { m_watchdog.beat(); });
    m_heartbeat.start();
    m_faultEnd.setSingleShot(true);
    m_faultEnd.setTimerType(Qt::PreciseTimer);
    connect(&m_faultEnd, &QTimer::timeout, this, &SoakRun::endFaultTime);
    m_check.setInterval(kCheckEveryMs);
    m_check.setTimerType(Qt::PreciseTimer);
    connect(&m_check, &QTimer::timeout, this, &SoakRun::onCheck);
    m_rssTimer.setInterval(kRssEveryMs);
    connect(&m_rssTimer, &QTimer::timeout, this, [this] { m_rss.sampleNow(nowMs()); });
    m_recoveryPoll.setInterval(kRecoveryPollMs);
    connect(&m_recoveryPoll, &QTimer::timeout, this, &SoakRun::advance);
    m_dialogGuard.setInterval(kDialogGuardMs);
    connect(&m_dialogGuard, &QTimer::timeout, this, &SoakRun::answerDialogs);
}

SoakRun::~SoakRun()
{
    // The dialogs belong to the main window's life; the heater outlives the port.
    m_operator.reset();
    m_chaos.reset();
    m_link.reset();
    m_form4.reset();
    m_form3.reset();
    m_form2.reset();
    m_form.reset();
    m_heater.reset();
}

QString SoakRun::seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 2) + QStringLiteral(" s");
}

bool SoakRun::start()
{
    if (!startHeater() || !startWindows()) {
        return false;
    }
    startMonitors();
    return true;
}

// The heater is found the way a user's heater is: as the Devices entry COM1 of the user's
// settings, here a private folder, with the machine's own serial ports kept out of the way.
bool SoakRun::startHeater()
{
    if (!m_config.isValid()) {
        say(QStringLiteral("soak: cannot make a settings folder"));
        return false;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    PortTable::setSystemPortsProvider([] { return QList<QSerialPortInfo>(); });
    m_heater = std::make_unique<VirtualHeater>();
    if (!m_heater->start()) {
        say(QStringLiteral("soak: the virtual heater did not start"));
        return false;
    }
    UserSettings::saveDevice(kHeaterPort, m_heater->devicePath());
    return true;
}

// The windows as the program makes them, then shown: start-up finds COM1, opens it and starts
// Timer1. No dialog should come up; one that does is answered and counted as a failure.
bool SoakRun::startWindows()
{
    m_form = std::make_unique<TForm1>();
    m_form2 = std::make_unique<TForm2>(m_form.get());
    m_form3 = std::make_unique<TForm3>(m_form.get());
    m_form4 = std::make_unique<TForm4>();
    m_form->AttachDialogs(m_form2.get(), m_form3.get(), m_form4.get());
    m_link = std::make_unique<LinkWatch>(*m_form);
    connect(m_link.get(), &LinkWatch::tickEnded, this, &SoakRun::onTickEnded);
    // Connected after the watch's own count, which then includes this loss.
    connect(&m_form->portUnit(), &PortUnit::lineLost, this, &SoakRun::onLineLost);
    connect(m_link.get(), &LinkWatch::linkChanged, this, [this](bool up) {
        if (up && m_phase == Phase::LinkBack) {
            linkIsBack();
        }
    });

    m_dialogGuard.start();
    m_form->show();
    if (!m_form->PortOpen() || !m_link->pollTimer().isActive()) {
        say(QStringLiteral("soak: start-up did not open COM1 (%1) and start polling; dialogs: %2")
                .arg(m_heater->devicePath(), m_dialogsShown.join(QStringLiteral(", "))));
        return false;
    }
    return true;
}

void SoakRun::startMonitors()
{
    m_chaos = std::make_unique<ChaosDriver>(*m_heater, m_options.seed);
    m_chaos->setLineDropAllowed([this] { return toolOnLine(); });
    connect(m_chaos.get(), &ChaosDriver::droppedLine, this, [this] { m_lastDropMs = nowMs(); });
    connect(m_chaos.get(), &ChaosDriver::restoredLine, this, [this] { m_lastRestoreMs = nowMs(); });
    connect(&m_form->portUnit(), &PortUnit::lineRestored, this,
            [this] { m_lastReopenMs = nowMs(); });
    m_operator = std::make_unique<OperatorClicks>(*m_form, m_options.seed + kSeedOperatorOffset);

    say(QStringLiteral("soak: seed %1 (again with --seed %1), faults for %2 s, Timer1 every %3 ms, "
                       "heater as COM1 on %4")
            .arg(m_options.seed)
            .arg(m_options.faultSeconds)
            .arg(m_link->pollTimer().interval())
            .arg(m_heater->devicePath()));
    m_clock.start();
    m_watchdog.setPhase("faults");
    m_rss.sampleNow(0);
    m_chaos->start();
    m_operator->start();
    m_faultEnd.start(m_options.faultSeconds * 1000);
    m_check.start();
    m_rssTimer.start();
}

void SoakRun::answerDialogs()
{
    if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        m_dialogsShown.append(QString::fromLatin1(dialog->metaObject()->className()));
        fail(QStringLiteral("the dialog %1 came up").arg(m_dialogsShown.constLast()));
        dialog->accept();
    }
}

// The tool has its line when the heater's line is up and the tool has seen every drop
// through: it reported the loss and reopened the device since.
bool SoakRun::toolOnLine() const
{
    return m_heater->lineUp() && !m_chaos->lineDropped() &&
           m_link->lineLosses() >= m_chaos->injected(ChaosDriver::LineDrop) && !m_link->lineDown();
}

// Every drop should cost the tool its line once; a loss beyond that is told, not failed: the
// tool reopens the line by itself, and the link checks judge the outcome.
void SoakRun::onLineLost()
{
    const int drops = m_chaos ? m_chaos->injected(ChaosDriver::LineDrop) : 0;
    if (m_link->lineLosses() <= drops + m_lossesWithoutDrop) {
        return;
    }
    ++m_lossesWithoutDrop;
    say(QStringLiteral("[%1] the tool lost its line with no drop behind it (heater's line %2; "
                       "last drop at %3, line back at %4, reopened by the tool at %5)")
            .arg(seconds(nowMs()), 10)
            .arg(m_heater->lineUp() ? QStringLiteral("up") : QStringLiteral("down"),
                 seconds(m_lastDropMs), seconds(m_lastRestoreMs), seconds(m_lastReopenMs)));
}

void SoakRun::onCheck()
{
    m_link->sample();
    drainHeaterLog();
    if (m_phase == Phase::Faults) {
        watchToolLine();
    }
    printProgress();
}

// Only outside an exchange (at the end of every tick, and on the periodic check when it finds
// none under way): the tool writes on this thread alone, so no frame is on its way, and the last
// one went out before the exchange that wrote it ended, long enough ago for the heater to have
// read it. Emptying the log keeps its memory flat; a frame that the heater logged in the moment
// between the two calls below would go unchecked, as the heater has no call that takes the log
// and empties it at once.
void SoakRun::drainHeaterLog()
{
    if (m_form && m_form->exchange().CommandBusy()) {
        return;
    }
    const QList<HeaterRecord> received = m_heater->received();
    m_heater->clearLog();
    m_wire.check(received);
}

// With the heater's line up again the reader must find it within about a second.
void SoakRun::watchToolLine()
{
    if (!m_heater->lineUp() || m_chaos->lineDropped() || toolOnLine()) {
        m_toolOffLineSinceMs = -1;
        return;
    }
    if (m_toolOffLineSinceMs < 0) {
        m_toolOffLineSinceMs = nowMs();
        return;
    }
    if (nowMs() - m_toolOffLineSinceMs > kLineBackLimitMs) {
        fail(QStringLiteral("the heater's line has been back for %1 but the tool has not "
                            "reopened it (line lost %2 times, reopened %3 times, %4 drops)")
                 .arg(seconds(nowMs() - m_toolOffLineSinceMs))
                 .arg(m_link->lineLosses())
                 .arg(m_link->lineReopens())
                 .arg(m_chaos->injected(ChaosDriver::LineDrop)));
        finish();
    }
}

void SoakRun::printProgress()
{
    if (nowMs() < m_nextProgressMs) {
        return;
    }
    const qint64 every = m_options.faultSeconds <= 120 ? 10'000 : 60'000;
    m_nextProgressMs = (nowMs() / every + 1) * every;
    say(QStringLiteral("[%1] frames %2, faults %3, clicks %4, link-ups %5, losses %6, RSS %7")
            .arg(seconds(nowMs()), 10)
            .arg(m_wire.frames())
            .arg(m_chaos->injectedTotal())
            .arg(m_operator->clicks())
            .arg(m_link->linkUps())
            .arg(m_link->linkLosses())
            .arg(megabytes(m_rss.lastKb())));
}

void SoakRun::endFaultTime()
{
    m_chaos->stop();
    m_operator->stop();
    m_faultTimeOverMs = nowMs();
    m_recoveryPoll.start();
    m_link->sample();
    if (!m_link->connected()) {
        stopFaults();
        return;
    }
    say(QStringLiteral("[%1] fault time over with the link up: the heater is silent until the "
                       "tool loses it")
            .arg(seconds(nowMs()), 10));
    m_heater->setSilent(true);
    m_phase = Phase::LinkDown;
}

void SoakRun::stopFaults()
{
    m_heater->setSilent(false);
    m_faultsStoppedMs = nowMs();
    m_phase = Phase::LineBack;
    m_watchdog.setPhase("recovery");
    say(QStringLiteral("[%1] faults stopped; the heater answers everything from now on")
            .arg(seconds(nowMs()), 10));
    advance();
}

// Steps the recovery on; runs every 20 ms and whenever a tick ends or the link changes.
void SoakRun::advance()
{
    m_link->sample();
    switch (m_phase) {
    case Phase::LinkDown:
        if (!m_link->connected()) {
            stopFaults();
        } else if (nowMs() - m_faultTimeOverMs > kLinkDownLimitMs) {
            fail(QStringLiteral("the link stayed up %1 with the heater silent")
                     .arg(seconds(kLinkDownLimitMs)));
            finish();
        }
        break;
    case Phase::LineBack:
        if (toolOnLine()) {
            m_lineBackMs = nowMs();
            m_phase = Phase::TickEnd;
            m_tickWasUnderWay = m_link->tickDepth() > 0;
            if (!m_tickWasUnderWay) {
                tickUnderWayEnded();
            }
        } else if (nowMs() - m_faultsStoppedMs > kLineBackLimitMs) {
            fail(QStringLiteral("the tool did not have its line again %1 after the faults "
                                "stopped")
                     .arg(seconds(kLineBackLimitMs)));
            finish();
        }
        break;
    case Phase::TickEnd:
        if (nowMs() - m_lineBackMs > kTickEndLimitMs) {
            fail(QStringLiteral("the tick under way did not end within %1")
                     .arg(seconds(kTickEndLimitMs)));
            finish();
        }
        break;
    case Phase::LinkBack:
        if (m_link->connected()) {
            linkIsBack();
        } else if (nowMs() - m_tickEndedMs > kLinkTicks * m_link->pollTimer().interval() &&
                   !m_linkLate) {
            m_linkLate = true;
            fail(QStringLiteral("the link was not back within %1 ticks").arg(kLinkTicks));
        } else if (nowMs() - m_tickEndedMs > kLateLinkLimitMs) {
            fail(QStringLiteral("the link was not back %1 after the tick under way ended")
                     .arg(seconds(kLateLinkLimitMs)));
            finish();
        }
        break;
    case Phase::Steady:
        if (nowMs() - m_linkBackMs > kSteadyLimitMs) {
            fail(QStringLiteral("%1 ticks did not end within %2")
                     .arg(kSteadyTicks)
                     .arg(seconds(kSteadyLimitMs)));
            finish();
        }
        break;
    case Phase::Faults:
    case Phase::Done:
        break;
    }
}

void SoakRun::onTickEnded(int depth)
{
    if (depth != 0) {
        return;
    }
    drainHeaterLog();
    if (m_phase == Phase::TickEnd) {
        tickUnderWayEnded();
    } else if (m_phase == Phase::Steady && ++m_steadyTicks >= kSteadyTicks) {
        if (m_link->linkLosses() != m_lossesAtLinkBack || !m_link->connected()) {
            fail(QStringLiteral("the link was lost again while the heater answered everything"));
        }
        finish();
    }
}

void SoakRun::tickUnderWayEnded()
{
    m_tickEndedMs = nowMs();
    m_ticksAtTickEnd = m_link->ticksStarted();
    m_phase = Phase::LinkBack;
    advance();
}

void SoakRun::linkIsBack()
{
    m_linkBackMs = nowMs();
    m_ticksToLink = m_link->ticksStarted() - m_ticksAtTickEnd;
    m_lossesAtLinkBack = m_link->linkLosses();
    m_phase = Phase::Steady;
}

void SoakRun::fail(const QString &what)
{
    m_failures.append(what);
    say(QStringLiteral("[%1] FAIL: %2").arg(seconds(nowMs()), 10).arg(what));
}

// May run inside a waiting exchange; the window is closed from the event loop, as a person
// would close it, and closing it ends any exchange still waiting.
void SoakRun::finish()
{
    if (m_phase == Phase::Done) {
        return;
    }
    m_phase = Phase::Done;
    m_watchdog.setPhase("shutdown");
    m_chaos->stop();
    m_operator->stop();
    m_faultEnd.stop();
    m_recoveryPoll.stop();
    m_check.stop();
    m_rssTimer.stop();
    m_rss.sampleNow(nowMs());
    m_runMs = nowMs();
    QTimer::singleShot(0, this, &SoakRun::closeAndReport);
}

void SoakRun::closeAndReport()
{
    m_form->close();
    QTimer::singleShot(kLogSettleMs, this, [this] {
        drainHeaterLog();
        m_heater->stop();
        m_dialogGuard.stop();
        report();
    });
}

void SoakRun::report()
{
    const qint64 warmupMs = std::min(kWarmupMaxMs, qint64(m_options.faultSeconds) * 1000 / 2);
    const RssSampler::Verdict memory = m_rss.verdict(warmupMs, kRssMarginKb);
    const bool judgeMemory = memory.enoughSamples && !kSanitized;
    if (judgeMemory && !memory.flat) {
        fail(QStringLiteral("resident memory grew by %1 after the warm-up")
                 .arg(megabytes(memory.growthKb)));
    }
    if (m_wire.outsideTheSet() > 0) {
        fail(QStringLiteral("%1 frames outside the command set reached the heater")
                 .arg(m_wire.outsideTheSet()));
    }

    say(QStringLiteral("== soak summary (seed %1)").arg(m_options.seed));
    say(QStringLiteral("run time        %1 (faults %2 s, then recovery and shutdown)")
            .arg(seconds(m_runMs))
            .arg(m_options.faultSeconds));
    reportTraffic();
    reportRecovery();
    reportMemory(memory, warmupMs, judgeMemory);
    for (const QString &failure : m_failures) {
        say(QStringLiteral("failed          %1").arg(failure));
    }
    say(QStringLiteral("result          %1")
            .arg(m_failures.isEmpty() ? QStringLiteral("PASS") : QStringLiteral("FAIL")));
    emit finished(m_failures.isEmpty() ? 0 : 1);
}

void SoakRun::reportTraffic()
{
    say(QStringLiteral("frames sent     %1 requests reached the heater, %2 runs of bytes outside "
                       "the command set")
            .arg(m_wire.frames())
            .arg(m_wire.outsideTheSet()));
    say(QStringLiteral("  by code       %1").arg(m_wire.codeCounts()));
    for (const QString &example : m_wire.examples()) {
        say(QStringLiteral("  outside       %1").arg(example));
    }
    QStringList kinds;
    for (int kind = 0; kind < ChaosDriver::KindCount; ++kind) {
        kinds.append(QStringLiteral("%1 %2")
                         .arg(QLatin1String(ChaosDriver::kindName(kind)))
                         .arg(m_chaos->injected(kind)));
    }
    say(QStringLiteral("faults injected %1: %2")
            .arg(m_chaos->injectedTotal())
            .arg(kinds.join(QStringLiteral(", "))));
    say(QStringLiteral("operator clicks %1").arg(m_operator->clicks()));
    say(QStringLiteral("Timer1 ticks    %1").arg(m_link->ticksStarted()));
    say(QStringLiteral("link-ups        %1").arg(m_link->linkUps()));
    say(QStringLiteral("link losses     %1").arg(m_link->linkLosses()));
    say(QStringLiteral("line            dropped %1 times; the tool lost it %2 times (%3 with no "
                       "drop behind it) and reopened it %4 times")
            .arg(m_chaos->injected(ChaosDriver::LineDrop))
            .arg(m_link->lineLosses())
            .arg(m_lossesWithoutDrop)
            .arg(m_link->lineReopens()));
}

void SoakRun::reportRecovery()
{
    if (m_linkBackMs < 0) {
        say(QStringLiteral("recovery        the link did not come back"));
        return;
    }
    say(QStringLiteral("recovery        fault time over at %1, the link %2")
            .arg(seconds(m_faultTimeOverMs),
                 m_faultsStoppedMs > m_faultTimeOverMs
                     ? QStringLiteral("was up: silent until it was lost")
                     : QStringLiteral("was down")));
    say(QStringLiteral("                faults off at %1; the tool had its line at %2; %3 at %4; "
                       "link up at %5, %6 = %7 tick(s) after that (limit %8 ticks = %9)")
            .arg(seconds(m_faultsStoppedMs), seconds(m_lineBackMs),
                 m_tickWasUnderWay ? QStringLiteral("the tick under way ended")
                                   : QStringLiteral("no tick was under way"),
                 seconds(m_tickEndedMs), seconds(m_linkBackMs),
                 seconds(m_linkBackMs - m_tickEndedMs))
            .arg(m_ticksToLink)
            .arg(kLinkTicks)
            .arg(seconds(kLinkTicks * m_link->pollTimer().interval())));
    say(QStringLiteral("                held for the %1 ticks after it: %2")
            .arg(kSteadyTicks)
            .arg(m_steadyTicks >= kSteadyTicks && m_link->linkLosses() == m_lossesAtLinkBack
                     ? QStringLiteral("yes")
                     : QStringLiteral("no")));
}

void SoakRun::reportMemory(const RssSampler::Verdict &memory, qint64 warmupMs, bool judged)
{
    if (!memory.enoughSamples) {
        say(QStringLiteral("RSS             %1 samples: too few to judge").arg(m_rss.count()));
        return;
    }
    say(QStringLiteral("RSS             %1 samples every %2; warm-up (first %3) %4..%5; after it "
                       "%6..%7; growth over the first sample after it (%8): %9 (limit %10)")
            .arg(m_rss.count())
            .arg(seconds(kRssEveryMs), seconds(warmupMs), megabytes(memory.warmupMinKb),
                 megabytes(memory.warmupMaxKb), megabytes(memory.afterMinKb),
                 megabytes(memory.afterMaxKb), megabytes(memory.referenceKb),
                 megabytes(memory.growthKb))
            .arg(megabytes(kRssMarginKb)));
    if (!judged) {
        say(QStringLiteral("                not judged: built with a sanitizer"));
    }
}
