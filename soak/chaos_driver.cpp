/*
 * Draws one fault kind at random each time the pick timer fires, applies it to the virtual heater,
 * counts it, and rearms the timer for 200..800 ms later. Reply faults replace one another through
 * clearReplyFaults. A line drop runs on the restore timer instead, whose activity both blocks a
 * second drop and answers lineDropped. stop turns every fault off and restores a dropped line at
 * once.
 */
#include "chaos_driver.h"

#include "heater_commands.h"
#include "virtual_heater.h"

#include <QByteArray>

namespace {

constexpr int kPickMinMs = 200;
constexpr int kPickMaxMs = 800;
constexpr int kAnswerOnlyMax = 3;
constexpr int kNoiseMaxBytes = 12;
constexpr int kSplitMaxMs = 250;
constexpr int kDelayMinMs = 50;
constexpr int kDelayMaxMs = 400;
constexpr int kDropMinMs = 1000;
constexpr int kDropMaxMs = 3000;

} // namespace

const char *ChaosDriver::kindName(int kind)
{
    static const char *const kNames[KindCount] = {"silence", "answer-only", "wrong-code",
                                                  "noise",   "split",       "double",
                                                  "delay",   "line-drop",   "all-clear"};
    // Any out-of-range kind, KindCount included, gives "?" instead of reading past the table.
    return kind >= 0 && kind < KindCount ? kNames[kind] : "?";
}

ChaosDriver::ChaosDriver(VirtualHeater &heater, std::uint32_t seed, QObject *parent)
    : QObject(parent), m_heater(heater), m_random(seed)
{
    m_pick.setSingleShot(true);
    m_restore.setSingleShot(true);
    connect(&m_pick, &QTimer::timeout, this, &ChaosDriver::injectNext);
    connect(&m_restore, &QTimer::timeout, this, &ChaosDriver::restoreLine);
}

int ChaosDriver::injectedTotal() const
{
    int total = 0;
    for (int count : m_counts) {
        total += count;
    }
    return total;
}

void ChaosDriver::start()
{
    m_pick.start(draw(kPickMinMs, kPickMaxMs));
}

void ChaosDriver::stop()
{
    m_pick.stop();
    clearReplyFaults();
    // The line is restored here rather than left to the timer, so stop never leaves it dropped.
    if (m_restore.isActive()) {
        m_restore.stop();
        restoreLine();
    }
}

// Both bounds are inclusive, so draw(200, 800) can return 200 or 800.
int ChaosDriver::draw(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

void ChaosDriver::injectNext()
{
    const Kind kind = drawKind();
    apply(kind);
    ++m_counts[std::size_t(kind)];
    m_pick.start(draw(kPickMinMs, kPickMaxMs));
}

// Redraws only for a line drop that is not allowed: one is already running, or the callback, when
// set, refuses. Any other kind, AllClear included, returns at once.
ChaosDriver::Kind ChaosDriver::drawKind()
{
    for (;;) {
        const auto kind = Kind(draw(0, KindCount - 1));
        if (kind != LineDrop) {
            return kind;
        }
        if (!m_restore.isActive() && (!m_dropAllowed || m_dropAllowed())) {
            return kind;
        }
    }
}

void ChaosDriver::apply(Kind kind)
{
    // A drop leaves the reply faults in force; 1..3 s later the restore timer brings the line back
    // and emits restoredLine.
    if (kind == LineDrop) {
        m_heater.dropLine();
        m_restore.start(draw(kDropMinMs, kDropMaxMs));
        emit droppedLine();
        return;
    }
    // A drawn fault replaces the one before it; the line keeps its own course.
    clearReplyFaults();
    switch (kind) {
    case Silence:
        m_heater.setSilent(true);
        break;
    case AnswerOnly:
        m_heater.setAnswerOnly(draw(1, kAnswerOnlyMax));
        break;
    case WrongCode:
        // Half of the time a code the tool knows, which is the harder case for it.
        m_heater.setWrongCode(
            draw(0, 1) == 0 ? kAllCommands.at(std::size_t(draw(0, int(kAllCommands.size()) - 1)))
                            : std::uint8_t(draw(0, 255)));
        break;
    case Noise: {
        // One to twelve bytes, each drawn from 0..255.
        QByteArray noise(draw(1, kNoiseMaxBytes), '\0');
        for (char &byte : noise) {
            byte = char(draw(0, 255));
        }
        m_heater.setNoise(noise);
        break;
    }
    case Split:
        m_heater.setSplitReplyMs(draw(1, kSplitMaxMs));
        break;
    case DoubleReply:
        m_heater.setDoubleReply(true);
        break;
    case Delay:
        m_heater.setReplyDelayMs(draw(kDelayMinMs, kDelayMaxMs));
        break;
    case LineDrop:
    // AllClear applies nothing, so after the clearing above, the heater answers normally until the
    // next pick.
    case AllClear:
    case KindCount:
        break;
    }
}

void ChaosDriver::clearReplyFaults()
{
    m_heater.setSilent(false);
    m_heater.setAnswerOnly(0);
    m_heater.setWrongCode(std::nullopt);
    m_heater.setNoise({});
    m_heater.setSplitReplyMs(0);
    m_heater.setDoubleReply(false);
    m_heater.setReplyDelayMs(0);
}

void ChaosDriver::restoreLine()
{
    m_heater.restoreLine();
    emit restoredLine();
}
