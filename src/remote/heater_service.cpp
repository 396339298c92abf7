#include "heater_service.h"

#include "heater_commands.h"
#include "heater_modes.h"
#include "remote_json.h"
#include "remote_logging.h"
#include "session_progress.h"
#include "start_rule.h"

namespace {

QString describedMode(const std::optional<std::uint8_t> &mode)
{
    return mode ? modeText(*mode) : QStringLiteral("unknown");
}

} // namespace

HeaterService::HeaterService(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_tickWaiting = true;
        scheduleNext();
    });
    connect(&m_session.port(), &PortUnit::lineLost, this, [this] { setLineUp(false); });
    connect(&m_session.port(), &PortUnit::lineRestored, this, [this] { setLineUp(true); });
}

HeaterService::~HeaterService() = default;

void HeaterService::setServedHeater(const ServedHeater &heater)
{
    m_state.heater = std::make_shared<const ServedHeater>(heater);
}

void HeaterService::startPollingWhenOpen(PortOpener opener, const QString &why)
{
    m_opener = std::move(opener);
    // Told by the caller already; logged here only when it changes.
    m_state.portProblem = why;
    startPolling();
}

void HeaterService::startPolling()
{
    m_polling = true;
    m_state.portOpen = m_session.port().PortOpen();
    m_poll.setPhase(0);
    m_timer.start();
    // The first tick comes at once, as the window's first tick after its port opened.
    m_tickWaiting = true;
    scheduleNext();
}

void HeaterService::stopPolling()
{
    m_polling = false;
    m_timer.stop();
    m_tickWaiting = false;
    // Whatever still waits is answered now; nothing more goes to the heater.
    std::deque<std::function<void()>> waiting;
    waiting.swap(m_commands);
    for (auto &command : waiting) {
        command();
    }
}

// --- commands from outside ---

void HeaterService::start(const CommandOrigin &origin, Reply reply)
{
    queueCommand(
        QStringLiteral("start"), origin, [this] { return runStartStop(cmdStart); },
        std::move(reply));
}

void HeaterService::stop(const CommandOrigin &origin, Reply reply)
{
    queueCommand(
        QStringLiteral("stop"), origin, [this] { return runStartStop(cmdStop); }, std::move(reply));
}

void HeaterService::readSettings(const CommandOrigin &origin, Reply reply)
{
    queueCommand(
        QStringLiteral("settings read"), origin, [this] { return runReadSettings(); },
        std::move(reply));
}

void HeaterService::writeSettings(const HeaterSettingsFile &file, const CommandOrigin &origin,
                                  Reply reply)
{
    queueCommand(
        QStringLiteral("settings write"), origin, [this, file] { return runWriteSettings(file); },
        std::move(reply));
}

void HeaterService::queueCommand(const QString &what, const CommandOrigin &origin,
                                 std::function<CommandResult()> run, Reply reply)
{
    const QString asked =
        QStringLiteral("%1 %2 from %3")
            .arg(localTimeText(QDateTime::currentDateTime()), what, origin.text());
    auto finish = [asked, reply = std::move(reply)](const CommandResult &done) {
        qCInfo(lcRemote).noquote()
            << QStringLiteral("%1: %2: %3").arg(asked, outcomeName(done.outcome), done.message);
        reply(done);
    };
    if (!m_polling || m_commands.size() >= std::size_t(kMaxWaiting)) {
        const CommandResult refused =
            m_polling ? result(CommandOutcome::Busy,
                               QStringLiteral("%1 commands are waiting already; nothing sent")
                                   .arg(kMaxWaiting))
                      : result(CommandOutcome::NoLink,
                               QStringLiteral("the server is stopping; nothing sent"));
        // Never from within the call that asked.
        QTimer::singleShot(0, this, [finish, refused] { finish(refused); });
        return;
    }
    m_commands.push_back([this, run = std::move(run), finish] {
        finish(m_polling ? run()
                         : result(CommandOutcome::NoLink,
                                  QStringLiteral("the server is stopping; nothing sent")));
    });
    scheduleNext();
}

// --- one job at a time ---

void HeaterService::scheduleNext()
{
    if (m_running || m_nextScheduled) {
        return;
    }
    m_nextScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_nextScheduled = false;
        runNext();
    });
}

// A command's exchanges dispatch events while they wait, so requests and ticks arrive in the
// middle of a job; they wait their turn here. Commands go before a tick that fell due.
void HeaterService::runNext()
{
    if (m_running) {
        return;
    }
    m_running = true;
    if (!m_commands.empty()) {
        std::function<void()> command = std::move(m_commands.front());
        m_commands.pop_front();
        command();
    } else if (m_tickWaiting && m_polling) {
        m_tickWaiting = false;
        tick();
    }
    m_running = false;
    if (!m_commands.empty() || (m_tickWaiting && m_polling)) {
        scheduleNext();
    }
}

// --- the poll ---

void HeaterService::tick()
{
    if (m_opener && !m_session.port().PortOpen() && !tryOpenPort()) {
        record();
        return;
    }
    m_poll.tick();
    record();
}

// The window's link supervision, with the server's own departures: nothing is sent while the
// line is gone (the tick still tells who listens), a link attempt stops when the line goes
// away, and the settings read writes nothing back (the window's cabin-fan radio button does).
HeaterPoll::Hooks HeaterService::pollHooks()
{
    HeaterPoll::Hooks hooks;
    hooks.ask = [this](std::uint8_t command) { return ask(command); };
    hooks.linked = [this] { return m_state.linked; };
    hooks.ready = [this] { return m_session.port().PortOpen() && m_state.portOpen; };
    hooks.lineUp = [this] { return m_state.portOpen; };
    hooks.linkUp = [this](std::uint8_t mode) {
        m_state.mode = mode;
        setLinked(true);
    };
    hooks.reading = [this](Reading which, std::uint8_t value) { m_state.setReading(which, value); };
    hooks.readSettings = [this] { readAllSettings(); };
    return hooks;
}

// The whole settings read; what it read becomes the settings held. An unanswered read means
// the link is lost, as any unanswered exchange does.
bool HeaterService::readAllSettings()
{
    SessionProgress quiet;
    std::optional<HeaterSettingsFile> settings = m_session.readSettings(quiet);
    if (!settings) {
        setLinked(false);
        return false;
    }
    m_settings = std::move(settings);
    emit settingsChanged();
    return true;
}

// Every exchange goes through here: three unanswered sends mean the link is lost, as in the
// window.
std::optional<std::uint8_t> HeaterService::ask(std::uint8_t command)
{
    const std::optional<std::uint8_t> answer = m_session.ask(command);
    if (!answer) {
        setLinked(false);
    } else if (command == cmdGetMode || command == cmdGetVoltage || command == cmdGetHousingTemp) {
        m_state.lastReading = QDateTime::currentDateTime();
    }
    return answer;
}

void HeaterService::setLinked(bool linked)
{
    if (m_state.linked == linked) {
        return;
    }
    m_state.linked = linked;
    qCInfo(lcRemote).noquote() << QStringLiteral("%1 link %2")
                                      .arg(localTimeText(QDateTime::currentDateTime()),
                                           linked ? QStringLiteral("up") : QStringLiteral("lost"));
}

void HeaterService::setLineUp(bool up)
{
    m_state.portOpen = up;
    if (!up) {
        setPortProblem(QStringLiteral("the line went away (adapter pulled?); reopening it about "
                                      "once a second"));
        setLinked(false);
        return;
    }
    setPortProblem(QString());
    // A line that came back is tried at once rather than at the next tick.
    m_tickWaiting = true;
    scheduleNext();
}

// The port that did not open at start is tried again once a tick, as the port unit retries a
// line that went away later.
bool HeaterService::tryOpenPort()
{
    QString why;
    if (!m_opener(&why)) {
        setPortProblem(why);
        return false;
    }
    m_opener = nullptr;
    m_state.portOpen = true;
    setPortProblem(QString());
    m_poll.setPhase(0);
    return true;
}

// Logged when it changes, so a port that stays away says so once.
void HeaterService::setPortProblem(const QString &why)
{
    if (m_state.portProblem == why) {
        return;
    }
    const QString now = localTimeText(QDateTime::currentDateTime());
    if (why.isEmpty()) {
        qCInfo(lcRemote).noquote() << QStringLiteral("%1 port open").arg(now);
    } else {
        qCWarning(lcRemote).noquote() << QStringLiteral("%1 port not open: %2").arg(now, why);
    }
    m_state.portProblem = why;
}

void HeaterService::record()
{
    m_state.updated = QDateTime::currentDateTime();
    const HeaterSample sample{m_state.updated, m_state};
    m_history.push_back(sample);
    const QDateTime oldest = sample.time.addSecs(-kHistorySeconds);
    while (!m_history.empty() && m_history.front().time < oldest) {
        m_history.pop_front();
    }
    emit polled(sample);
}

// --- what the commands do ---

CommandResult HeaterService::result(CommandOutcome outcome, const QString &message) const
{
    CommandResult done;
    done.outcome = outcome;
    done.message = message;
    done.state = m_state;
    return done;
}

CommandResult HeaterService::noAnswer(const QString &consequence) const
{
    const std::uint8_t command = m_session.unanswered();
    QString message = QStringLiteral("no answer from the heater to %1 (%2) after three sends")
                          .arg(QLatin1String(commandName(command)))
                          .arg(command);
    if (!consequence.isEmpty()) {
        message += QStringLiteral("; ") + consequence;
    }
    return result(CommandOutcome::NoAnswer, message);
}

// A start goes out only while the link is up and the heater, asked again just before, reports
// mode 0. The same command asked again within moments is answered from the state: two people
// pressing START together, or a phone repeating a request, send one start.
CommandResult HeaterService::runStartStop(std::uint8_t command)
{
    const QString name = command == cmdStart ? QStringLiteral("start") : QStringLiteral("stop");
    if (!m_state.portOpen || !m_state.linked) {
        return result(CommandOutcome::NoLink,
                      QStringLiteral("no link to the heater; %1 not sent").arg(name));
    }
    if (m_lastCommand == command && m_lastCommandTime.isValid() &&
        m_lastCommandTime.elapsed() < kRepeatWindowMs) {
        return result(CommandOutcome::Repeated,
                      QStringLiteral("%1 was sent %2 s ago; not sent again; mode %3")
                          .arg(name)
                          .arg(double(m_lastCommandTime.elapsed()) / 1000.0, 0, 'f', 1)
                          .arg(describedMode(m_state.mode)));
    }
    if (command == cmdStart) {
        const StartRule rule = StartRule::check([this](std::uint8_t asked) { return ask(asked); });
        if (rule.verdict == StartRule::Verdict::NoAnswer) {
            return noAnswer(QStringLiteral("start not sent"));
        }
        m_state.mode = rule.mode;
        if (!rule.allowsStart()) {
            return result(CommandOutcome::NotStopped,
                          QStringLiteral("the heater is in mode %1, not stopped; start not sent")
                              .arg(modeText(rule.mode)));
        }
    }
    if (!ask(command)) {
        return noAnswer();
    }
    m_lastCommand = command;
    m_lastCommandTime.start();
    if (const std::optional<std::uint8_t> mode = ask(cmdGetMode)) {
        m_state.mode = mode;
    }
    return result(CommandOutcome::Done,
                  QStringLiteral("%1 sent; mode %2").arg(name, describedMode(m_state.mode)));
}

CommandResult HeaterService::runReadSettings()
{
    if (!m_state.portOpen || !m_state.linked) {
        return result(CommandOutcome::NoLink,
                      QStringLiteral("no link to the heater; the settings were not read"));
    }
    if (!readAllSettings()) {
        return noAnswer(QStringLiteral("the settings were not read"));
    }
    CommandResult done = result(CommandOutcome::Done, QStringLiteral("settings read"));
    done.settings = m_settings;
    return done;
}

CommandResult HeaterService::runWriteSettings(const HeaterSettingsFile &file)
{
    using Written = HeaterSession::SettingsWrite::Result;
    if (!m_state.portOpen || !m_state.linked) {
        return result(CommandOutcome::NoLink,
                      QStringLiteral("no link to the heater; nothing sent"));
    }
    SessionProgress quiet;
    const HeaterSession::SettingsWrite written = m_session.writeAndStoreSettings(file, quiet);
    switch (written.result) {
    case Written::NoAnswer:
        setLinked(false);
        return noAnswer(QStringLiteral("nothing stored"));
    case Written::Mismatch:
        return result(CommandOutcome::Mismatch,
                      QStringLiteral("the heater answered %1 with %2, not %3 as sent; nothing "
                                     "stored")
                          .arg(QLatin1String(written.name))
                          .arg(written.answer)
                          .arg(written.sent));
    case Written::StoreUnanswered:
        setLinked(false);
        return noAnswer(QStringLiteral("whether the heater stored the settings is unknown"));
    case Written::Stored:
        break;
    }
    if (!readAllSettings()) {
        return noAnswer(QStringLiteral("the settings were stored but not read back"));
    }
    CommandResult done =
        result(CommandOutcome::Done, QStringLiteral("settings stored and read back"));
    done.settings = m_settings;
    return done;
}
