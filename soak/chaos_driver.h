#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <random>

class VirtualHeater;

// Makes the virtual heater misbehave at random. Every 200..800 ms it replaces the fault in
// force with one drawn from a generator seeded by the caller. A seed draws the same faults
// again, though what they meet in the tool depends on the machine's timing (and a drop that
// the tool is not ready for is drawn again). A line drop runs its 1..3 s beside the other
// faults and ends with the line restored.
class ChaosDriver : public QObject
{
    Q_OBJECT

public:
    enum Kind : int
    {
        Silence,
        AnswerOnly,
        WrongCode,
        Noise,
        Split,
        DoubleReply,
        Delay,
        LineDrop,
        AllClear,
        KindCount
    };
    static const char *kindName(int kind);

    ChaosDriver(VirtualHeater &heater, std::uint32_t seed, QObject *parent = nullptr);

    // A drop is drawn only while this says yes: the tool must have come back from the last
    // drop before the next one, or one reopening could cover two drops.
    void setLineDropAllowed(std::function<bool()> allowed) { m_dropAllowed = std::move(allowed); }

    void start();
    // Every fault off and the line back, at once.
    void stop();

    int injected(int kind) const { return m_counts.at(std::size_t(kind)); }
    int injectedTotal() const;
    bool lineDropped() const { return m_restore.isActive(); }

signals:
    void droppedLine();
    void restoredLine();

private:
    void injectNext();
    Kind drawKind();
    void apply(Kind kind);
    void clearReplyFaults();
    void restoreLine();
    int draw(int low, int high);

    VirtualHeater &m_heater;
    std::mt19937 m_random;
    QTimer m_pick;
    QTimer m_restore;
    std::function<bool()> m_dropAllowed;
    std::array<int, KindCount> m_counts{};
};
