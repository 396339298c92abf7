/*
 * Runs the simulated heater. start() creates a wake pipe, the device link and the pseudo-terminal
 * line, then a worker thread loops in run(). On each pass the worker sends due replies and waits
 * on the wake pipe and the master; on input it splits the bytes into runs at each frame-end byte.
 * Valid requests go to the model, and the faults turn its answer into timed writes held in a queue
 * ordered by due time. One mutex guards all state and is released by the worker only while it
 * waits; public setters change state under it and write to the wake pipe so the worker recomputes
 * its wait.
 */
#include "virtual_heater.h"

#include "frame_trace.h"
#include "heater_commands.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Bytes taken per read() from the master, and the size of each flood write.
constexpr qsizetype kReadChunk = 4096;

bool isRequest(const QByteArray &run)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(run.constData());
    // The size test comes first and && stops there, so the byte indexes are read only from a run
    // of exactly kFrameLength bytes.
    return run.size() == qsizetype(kFrameLength) && bytes[0] == kRequestStart &&
           bytes[5] == kFrameEnd && bytes[4] == FrameChecksum(bytes);
}

Frame toFrame(const QByteArray &run)
{
    // Called only after isRequest() has accepted the run, so it holds a whole frame's bytes.
    Frame frame{};
    std::copy_n(reinterpret_cast<const std::uint8_t *>(run.constData()), frame.size(),
                frame.begin());
    return frame;
}

bool makeWakePipe(int &readEnd, int &writeEnd)
{
    int fds[2] = {-1, -1};
    if (::pipe(fds) != 0) {
        return false;
    }
    // Both ends are non-blocking, so wake() never stalls on a full pipe and drainWakePipe() stops
    // once the pipe is empty.
    for (int fd : fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    readEnd = fds[0];
    writeEnd = fds[1];
    return true;
}

void closeFd(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Waits for the descriptors or until timeoutUs has passed (forever when negative). Replies
// paced at wire time are a millisecond apart, so the wait is finer than poll's milliseconds
// where the system allows it.
void waitFor(pollfd *fds, nfds_t count, qint64 timeoutUs)
{
#if defined(__linux__)
    // Example: 2'500'000 µs gives tv_sec 2 and tv_nsec 500'000'000. The poll fallback rounds up
    // instead, so 1500 µs waits 2 ms rather than returning early.
    timespec timeout{};
    timeout.tv_sec = time_t(timeoutUs / 1'000'000);
    timeout.tv_nsec = long(timeoutUs % 1'000'000) * 1000;
    ::ppoll(fds, count, timeoutUs < 0 ? nullptr : &timeout, nullptr);
#else
    ::poll(fds, count, timeoutUs < 0 ? -1 : int((timeoutUs + 999) / 1000));
#endif
}

} // namespace

// The model takes the current time as its starting point.
VirtualHeater::VirtualHeater() : m_model(nowUs()) {}

VirtualHeater::~VirtualHeater()
{
    stop();
}

qint64 VirtualHeater::nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool VirtualHeater::start()
{
    const std::lock_guard lock(m_mutex);
    if (m_running) {
        return true;
    }
    if (!makeWakePipe(m_wakeRead, m_wakeWrite)) {
        return false;
    }
    // On failure everything already made is undone, which leaves the heater stopped and lets
    // start() be called again.
    if (!m_link.create() || !openLine()) {
        closeLine();
        closeFd(m_wakeRead);
        closeFd(m_wakeWrite);
        return false;
    }
    m_running = true;
    // m_running is set under the lock before the thread starts, so run() enters its loop.
    m_thread = std::thread(&VirtualHeater::run, this);
    return true;
}

void VirtualHeater::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_running) {
            return;
        }
        m_running = false;
        // The flag is cleared and the worker woken while the lock is held. The join comes after
        // the lock is released, because run() needs the lock to see the flag and leave its loop.
        wake();
    }
    m_thread.join();
    const std::lock_guard lock(m_mutex);
    // Cleanup waits for the join so that the worker never uses a closed descriptor.
    closeLine();
    m_link.remove();
    closeFd(m_wakeRead);
    closeFd(m_wakeWrite);
}

QString VirtualHeater::slavePath() const
{
    const std::lock_guard lock(m_mutex);
    return m_terminal.slavePath();
}

QString VirtualHeater::devicePath() const
{
    const std::lock_guard lock(m_mutex);
    return m_link.path();
}

void VirtualHeater::run()
{
    // The lock is held for the whole loop, except during the wait itself.
    std::unique_lock lock(m_mutex);
    while (m_running) {
        flushDue(nowUs());
        pollfd fds[2] = {{m_wakeRead, POLLIN, 0}, {m_terminal.masterFd(), 0, 0}};
        // While the line is away, only the wake pipe is polled.
        const nfds_t count = m_terminal.isOpen() ? 2 : 1;
        // Flood noise is written only when no reply is queued, so replies never wait behind it.
        const bool flooding = m_flood && m_outgoing.empty();
        // POLLOUT is requested only when a write was cut short or flooding wants room; otherwise a
        // writable master would end every wait at once.
        fds[1].events = short(POLLIN | (m_outputBlocked || flooding ? POLLOUT : 0));
        const qint64 timeoutUs = pollTimeoutUs(nowUs());
        // This snapshot lets the loop notice a drop or restore made by another thread during the
        // wait.
        const quint64 generation = m_lineGeneration;

        lock.unlock();
        waitFor(fds, count, timeoutUs);
        lock.lock();

        if (fds[0].revents != 0) {
            drainWakePipe();
        }
        // A descriptor closed or replaced while we waited is not looked at.
        if (count < 2 || generation != m_lineGeneration) {
            continue;
        }
        // Room on the master clears the blocked flag, so the next flushDue() pass sends the rest
        // of the queue.
        if (fds[1].revents & POLLOUT) {
            m_outputBlocked = false;
            if (flooding) {
                writeFlood();
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            readLine(nowUs());
        }
    }
}

qint64 VirtualHeater::pollTimeoutUs(qint64 now) const
{
    // With nothing queued, or while waiting for POLLOUT, there is no timeout: only input, room or
    // a wake ends the wait.
    if (m_outgoing.empty() || m_outputBlocked) {
        return -1;
    }
    // Otherwise the wait lasts until the front write is due and is never negative. A write due 800
    // µs ahead gives 800; an overdue one gives 0.
    return std::max<qint64>(m_outgoing.front().dueUs - now, 0);
}

void VirtualHeater::wake()
{
    const char byte = 1;
    // A full pipe already guarantees a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeWrite, &byte, 1);
}

void VirtualHeater::drainWakePipe()
{
    char buffer[64];
    // Empties the pipe completely, so leftover wake bytes do not end the next wait at once.
    while (::read(m_wakeRead, buffer, sizeof buffer) > 0) {
    }
}

bool VirtualHeater::openLine()
{
    if (!m_terminal.open()) {
        return false;
    }
    // A new generation makes run() ignore poll results for a descriptor opened before this one.
    ++m_lineGeneration;
    m_partialRun.clear();
    m_outputBlocked = false;
    // Wire-time pacing starts afresh on the new line instead of waiting out the old line's last
    // reply.
    m_lineFreeUs = 0;
    // A failed pointAt() reports failure while the terminal stays open; start() then closes both.
    return m_link.pointAt(m_terminal.slavePath());
}

void VirtualHeater::closeLine()
{
    m_terminal.close();
    m_link.pointNowhere();
    ++m_lineGeneration;
    m_partialRun.clear();
    // Queued replies are dropped with the line, so nothing planned for the old client reaches a
    // later one.
    m_outgoing.clear();
    m_outputBlocked = false;
}

void VirtualHeater::readLine(qint64 now)
{
    char buffer[kReadChunk];
    for (;;) {
        // Reads until EAGAIN, so one wake-up takes everything the client has written so far.
        const ssize_t count = ::read(m_terminal.masterFd(), buffer, sizeof buffer);
        if (count > 0) {
            m_partialRun.append(buffer, count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno == EAGAIN) {
            break;
        }
        // The master reports a hang-up only when no slave is open, and the heater holds one;
        // should it happen anyway the line is treated as gone rather than polled in a loop.
        closeLine();
        return;
    }
    qsizetype end = 0;
    // Each complete run ends at a kFrameEnd byte, and bytes after the last one wait for more
    // input. Example: "AB", end byte, "C" takes the three-byte run and keeps "C".
    while ((end = m_partialRun.indexOf(char(kFrameEnd))) >= 0) {
        takeRun(m_partialRun.left(end + 1), now);
        m_partialRun.remove(0, end + 1);
    }
    // Replies that are already due are written now instead of after another wait.
    flushDue(now);
    // Waiters are notified even when no complete run arrived; they recheck their own count.
    m_receivedChanged.notify_all();
}

void VirtualHeater::takeRun(const QByteArray &run, qint64 now)
{
    // Every run is logged and traced whether valid or not; only requests reach the model.
    logRecord(m_received, now, run);
    if (m_trace) {
        m_trace->frame(FrameTrace::Direction::Received, run,
                       isRequest(run) ? QLatin1String(commandName(std::uint8_t(run[1]))) +
                                            QLatin1String(" request received")
                                      : QStringLiteral("not a request"));
    }
    if (!isRequest(run)) {
        return;
    }
    if (m_logging) {
        m_receivedCommands.append(std::uint8_t(run[1]));
    }
    answer(toFrame(run), now);
}

void VirtualHeater::answer(const Frame &request, qint64 now)
{
    const std::uint8_t command = request[1];
    const auto value = m_model.answer(command, decodeNibbles(request[2], request[3]), now);
    // Every valid request is counted, answered or not. Example: with answerOnly 3, requests one
    // and two get no reply, the third is answered, and later ones get none until setAnswerOnly()
    // resets the count.
    const int number = ++m_requestsSinceAnswerOnly;
    // The model has already acted on the request, so silence or an empty value only decides
    // whether a reply goes out.
    if (!value || m_faults.silent || m_faults.silentTo.count(command) > 0) {
        return;
    }
    if (m_faults.answerOnly > 0 && number != m_faults.answerOnly) {
        return;
    }
    // schedule() receives m_lineFreeUs so that a wire-timed reply follows the end of the previous
    // one.
    const auto writes = m_faults.schedule(m_faults.replyFrame(command, *value), now, m_lineFreeUs);
    if (m_faults.wireTime) {
        // The last write's due time becomes the moment the line is next free.
        m_lineFreeUs = writes.back().dueUs;
    }
    for (const ScheduledWrite &write : writes) {
        enqueue(write);
    }
}

void VirtualHeater::enqueue(ScheduledWrite write)
{
    // upper_bound places a write after any others with the same due time, so the parts of one
    // reply keep their order.
    const auto later = std::upper_bound(
        m_outgoing.begin(), m_outgoing.end(), write.dueUs,
        [](qint64 due, const ScheduledWrite &queued) { return due < queued.dueUs; });
    m_outgoing.insert(later, std::move(write));
}

void VirtualHeater::flushDue(qint64 now)
{
    // Stops when the line is away, when the master is full, or when the front write is not yet
    // due.
    while (m_terminal.isOpen() && !m_outputBlocked && !m_outgoing.empty() &&
           m_outgoing.front().dueUs <= now) {
        QByteArray &bytes = m_outgoing.front().bytes;
        const ssize_t count =
            ::write(m_terminal.masterFd(), bytes.constData(), size_t(bytes.size()));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno == EAGAIN) {
            m_outputBlocked = true;
            return;
        }
        if (count < 0) {
            m_outgoing.pop_front(); // the line failed under this write; nothing to retry
            continue;
        }
        // Only the bytes the master accepted are logged and traced; any remainder is logged when
        // it goes out.
        logRecord(m_sent, nowUs(), bytes.left(count));
        traceWrite(bytes.left(count));
        if (count < bytes.size()) {
            bytes.remove(0, count);
            m_outputBlocked = true; // the client is not reading; go on once it has room
            return;
        }
        m_outgoing.pop_front();
    }
}

void VirtualHeater::setTrace(FrameTrace *trace)
{
    const std::lock_guard lock(m_mutex);
    m_trace = trace;
}

void VirtualHeater::traceWrite(const QByteArray &bytes)
{
    if (!m_trace) {
        return;
    }
    // A write that parses as a whole reply is labelled with its command; partial writes and noise
    // get a generic label.
    const auto reply = ParseReplyFrame(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                       std::size_t(bytes.size()));
    m_trace->frame(FrameTrace::Direction::Sent, bytes,
                   reply ? QLatin1String(commandName(reply->command)) + QLatin1String(" reply sent")
                         : QStringLiteral("bytes written"));
}

void VirtualHeater::logRecord(QList<HeaterRecord> &log, qint64 now, const QByteArray &bytes)
{
    if (m_logging) {
        log.append({now, bytes});
    }
}

QList<HeaterRecord> VirtualHeater::received() const
{
    const std::lock_guard lock(m_mutex);
    return m_received;
}

QList<int> VirtualHeater::receivedCommands() const
{
    const std::lock_guard lock(m_mutex);
    return m_receivedCommands;
}

QList<HeaterRecord> VirtualHeater::sent() const
{
    const std::lock_guard lock(m_mutex);
    return m_sent;
}

void VirtualHeater::clearLog()
{
    const std::lock_guard lock(m_mutex);
    m_received.clear();
    m_receivedCommands.clear();
    m_sent.clear();
}

bool VirtualHeater::waitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // Counts logged runs, valid or not, and returns false if fewer than count arrive within
    // timeoutMs. Nothing is counted while logging is off.
    return m_receivedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return m_received.size() >= count; });
}

void VirtualHeater::setLogging(bool on)
{
    const std::lock_guard lock(m_mutex);
    m_logging = on;
}

void VirtualHeater::setSilent(bool on)
{
    const std::lock_guard lock(m_mutex);
    m_faults.silent = on;
}

void VirtualHeater::setSilentTo(std::uint8_t command, bool on)
{
    const std::lock_guard lock(m_mutex);
    if (on) {
        m_faults.silentTo.insert(command);
    } else {
        m_faults.silentTo.erase(command);
    }
}

void VirtualHeater::setAnswerOnly(int n)
{
    const std::lock_guard lock(m_mutex);
    // A negative count becomes 0, which turns the filter off; the request count restarts either
    // way.
    m_faults.answerOnly = std::max(n, 0);
    m_requestsSinceAnswerOnly = 0;
}

void VirtualHeater::setWrongCode(std::optional<std::uint8_t> code)
{
    const std::lock_guard lock(m_mutex);
    m_faults.wrongCode = code;
}

void VirtualHeater::setReplyDelayMs(int ms)
{
    const std::lock_guard lock(m_mutex);
    m_faults.replyDelayMs = std::max(ms, 0);
}

void VirtualHeater::setNoise(const QByteArray &bytes)
{
    const std::lock_guard lock(m_mutex);
    m_faults.noise = bytes;
}

void VirtualHeater::setSplitReplyMs(int pauseMs)
{
    const std::lock_guard lock(m_mutex);
    m_faults.splitReplyMs = std::max(pauseMs, 0);
}

void VirtualHeater::setDoubleReply(bool on)
{
    const std::lock_guard lock(m_mutex);
    m_faults.doubleReply = on;
}

void VirtualHeater::setWireTime(bool on)
{
    const std::lock_guard lock(m_mutex);
    m_faults.wireTime = on;
}

void VirtualHeater::setValueOverride(std::uint8_t command, std::optional<std::uint8_t> value)
{
    const std::lock_guard lock(m_mutex);
    if (value) {
        m_faults.valueOverrides[command] = *value;
    } else {
        m_faults.valueOverrides.erase(command);
    }
}

std::optional<termios> VirtualHeater::lineAttributes() const
{
    const std::lock_guard lock(m_mutex);
    termios attributes{};
    // Empty while the line is away or if tcgetattr fails.
    if (!m_terminal.isOpen() || ::tcgetattr(m_terminal.masterFd(), &attributes) != 0) {
        return std::nullopt;
    }
    return attributes;
}

void VirtualHeater::setFlood(bool on)
{
    const std::lock_guard lock(m_mutex);
    m_flood = on;
    // Wakes the worker so it adds or drops POLLOUT at once.
    wake();
}

// As much noise as the line takes, carriage returns among it; not logged, or the log would
// grow as fast as the line.
void VirtualHeater::writeFlood()
{
    // Qt::Uninitialized skips zero-filling, because every byte is overwritten below.
    QByteArray noise(kReadChunk, Qt::Uninitialized);
    for (char &byte : noise) {
        // The generator has a fixed seed, so the noise sequence repeats from run to run.
        byte = char(m_floodRandom() & 0xFF);
    }
    // A short or refused write is ignored; the next POLLOUT brings another chunk.
    [[maybe_unused]] const ssize_t written =
        ::write(m_terminal.masterFd(), noise.constData(), size_t(noise.size()));
}

void VirtualHeater::writeRaw(const QByteArray &bytes)
{
    const std::lock_guard lock(m_mutex);
    if (!m_running || !m_terminal.isOpen() || bytes.isEmpty()) {
        return;
    }
    const qint64 now = nowUs();
    // Due now, it goes behind anything already due and is written at once unless the master is
    // blocked; wake() makes the worker recompute its wait.
    enqueue({now, bytes});
    flushDue(now);
    wake();
}

void VirtualHeater::dropLine()
{
    const std::lock_guard lock(m_mutex);
    if (!m_running || !m_terminal.isOpen()) {
        return;
    }
    // closeLine() discards queued replies and points the device link nowhere; wake() makes the
    // worker drop the master from its poll set.
    closeLine();
    wake();
}

void VirtualHeater::restoreLine()
{
    const std::lock_guard lock(m_mutex);
    if (!m_running || m_terminal.isOpen()) {
        return;
    }
    // openLine()'s result is not returned; lineUp() shows whether the line came back.
    openLine();
    wake();
}

bool VirtualHeater::lineUp() const
{
    const std::lock_guard lock(m_mutex);
    return m_running && m_terminal.isOpen();
}

HeaterState VirtualHeater::state() const
{
    const std::lock_guard lock(m_mutex);
    // The model is advanced to the present before it is read, so its state reflects the time
    // elapsed; m_model is mutable to allow this in a const method.
    m_model.advance(nowUs());
    return m_model.state();
}

void VirtualHeater::setState(const HeaterState &state)
{
    const std::lock_guard lock(m_mutex);
    m_model.setState(state, nowUs());
}

HeaterState VirtualHeater::factoryState()
{
    return HeaterModel::factoryState();
}

void VirtualHeater::setDrift(bool on)
{
    const std::lock_guard lock(m_mutex);
    m_model.setDrift(on);
}
