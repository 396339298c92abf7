#pragma once

#include "heater_poll.h"
#include "heater_session.h"
#include "heater_settings_file.h"
#include "heater_status.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

// Who asked for a command from outside, for the log: "http 192.168.1.20" or "mqtt ...".
struct CommandOrigin
{
    QString channel; // "http" or "mqtt"
    QString peer;    // the HTTP peer's address, or the broker and topic a command came by
    QString text() const { return channel + u' ' + peer; }
};

// One poll of the heater: the state after it. The history keeps an hour of these.
struct HeaterSample
{
    QDateTime time;
    HeaterStatus state;
};

// How a command from outside ended.
enum class CommandOutcome
{
    Done,       // sent and answered
    Repeated,   // the same command was done moments ago: answered from the state, nothing sent
    NoLink,     // the link is down: nothing sent
    NotStopped, // a start while the heater is not in mode 0: nothing sent
    NoAnswer,   // the heater did not answer; message names the command
    Mismatch,   // a setting confirmed with another value; nothing stored
    Busy,       // too many commands waiting already: nothing sent
};

struct CommandResult
{
    CommandOutcome outcome = CommandOutcome::Done;
    QString message; // for the person who asked: what happened, in English
    HeaterStatus state;
    std::optional<HeaterSettingsFile> settings; // settings read or stored and read back
};

// The heater behind one port, for programs that serve it to others: it owns the port, keeps
// the link and the readings current through the window's own link supervision (HeaterPoll: a
// link attempt while the link is down, one reading a second in turn while it is up), and runs
// commands from outside one at a time
// between polls, through the same session calls calvento-cli makes. Nothing here builds a
// frame. Everything runs on the thread that made the service; a command's reply is called
// there when the command has ended, never from within the call that queued it.
class HeaterService : public QObject
{
    Q_OBJECT

public:
    using Reply = std::function<void(const CommandResult &)>;

    static constexpr int kTickMs = 1000;
    static constexpr int kHistorySeconds = 3600;
    // A start or stop asked for again within this time is answered from the state.
    static constexpr int kRepeatWindowMs = 5000;
    // Commands waiting beyond this are refused as Busy.
    static constexpr int kMaxWaiting = 8;

    explicit HeaterService(QObject *parent = nullptr);
    ~HeaterService() override;

    HeaterSession &session() { return m_session; }

    // Names the heater served, for every state from now on.
    void setServedHeater(const ServedHeater &heater);

    // Opens the port; tells why it did not open in *why.
    using PortOpener = std::function<bool(QString *why)>;
    // Starts polling the port already opened through session().port(). The port unit reopens
    // a line that went away by itself; the service then brings the link up again.
    void startPolling();
    // Starts polling a port that did not open: every tick tries to open it again, with the
    // reason it failed in the state, until it opens; then the link is attempted as usual.
    void startPollingWhenOpen(PortOpener opener, const QString &why);
    // Stops polling and refuses new commands; a command under way ends first.
    void stopPolling();

    const HeaterStatus &state() const { return m_state; }
    // The polls of the last hour, oldest first.
    const std::deque<HeaterSample> &history() const { return m_history; }
    // The settings as last read or stored and read back; nothing before the first link.
    const std::optional<HeaterSettingsFile> &settings() const { return m_settings; }

    // Commands from outside. Each is logged with its origin and queued; reply is called later.
    void start(const CommandOrigin &origin, Reply reply);
    void stop(const CommandOrigin &origin, Reply reply);
    void readSettings(const CommandOrigin &origin, Reply reply);
    // The file has been checked already (names and ranges), as calvento-cli checks it.
    void writeSettings(const HeaterSettingsFile &file, const CommandOrigin &origin, Reply reply);

signals:
    // After every poll and link attempt, with the state it left.
    void polled(const HeaterSample &sample);
    // The settings held were read again, or stored and read back.
    void settingsChanged();

private:
    void queueCommand(const QString &what, const CommandOrigin &origin,
                      std::function<CommandResult()> run, Reply reply);
    void scheduleNext();
    void runNext();
    void tick();
    HeaterPoll::Hooks pollHooks();
    bool readAllSettings();
    std::optional<std::uint8_t> ask(std::uint8_t command);
    void setLinked(bool linked);
    void setLineUp(bool up);
    bool tryOpenPort();
    void setPortProblem(const QString &why);
    void record();
    CommandResult runStartStop(std::uint8_t command);
    CommandResult runReadSettings();
    CommandResult runWriteSettings(const HeaterSettingsFile &file);
    CommandResult result(CommandOutcome outcome, const QString &message) const;
    CommandResult noAnswer(const QString &consequence = QString()) const;

    HeaterSession m_session;
    HeaterStatus m_state;
    std::optional<HeaterSettingsFile> m_settings;
    std::deque<HeaterSample> m_history;
    std::deque<std::function<void()>> m_commands; // waiting, oldest first
    PortOpener m_opener; // while the port has never opened: how to try again
    QTimer m_timer;
    HeaterPoll m_poll{pollHooks()};
    bool m_running = false;     // a poll or a command is under way (its exchanges dispatch events)
    bool m_tickWaiting = false; // a tick fell due while something was under way
    bool m_nextScheduled = false;
    bool m_polling = false;
    std::uint8_t m_lastCommand = 0; // the last start or stop sent and answered, and when
    // Monotonic: a clock set back must neither stretch the window nor end it early.
    QElapsedTimer m_lastCommandTime;
};
