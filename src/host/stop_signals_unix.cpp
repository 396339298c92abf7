// Stop requests on Unix systems: signals, told to the event loop through a pipe.
#include "stop_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Shared by the handler and the instance because the handler cannot reach the object; -1 marks a
// closed end.
int g_pipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    // errno is restored because write() may change it under the code the signal interrupted. With
    // the pipe nonblocking, a full pipe drops the byte instead of blocking, while a wake-up is
    // still pending.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

bool setDisposition(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

void closePipe()
{
    for (int &fd : g_pipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    // SIGXFSZ stays ignored even when the setup below fails.
    setDisposition(SIGXFSZ, SIG_IGN);
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    for (int signalNumber : kStopSignals) {
        // A failure here leaves m_valid false; handlers set before it stay in place and the pipe
        // stays open until the destructor.
        if (!setDisposition(signalNumber, onStopSignal)) {
            return;
        }
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &StopSignals::onReadable);
    m_valid = true;
}

StopSignals::~StopSignals()
{
    for (int signalNumber : kStopSignals) {
        setDisposition(signalNumber, SIG_DFL);
    }
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    closePipe();
}

void StopSignals::onReadable()
{
    char buffer[16];
    // Draining every byte turns several signals into one emit and stops the notifier firing again;
    // the nonblocking read ends with -1 once the pipe is empty.
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    emit stopRequested();
}
