/*
 * On Unix a self-pipe turns SIGTERM and SIGINT into an event-loop call: the handler writes one
 * byte, and a notifier on the read end runs onSignal(). That call empties the pipe, rejects open
 * modal dialogs and queues the window's close. On other systems every member does nothing.
 */
#include "close_on_signal.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};
constexpr int kMaxNestedDialogs = 4;

void writeToPipe(int)
{
    const char byte = 1;
    // With the pipe non-blocking, a full pipe drops the byte rather than stalling the handler.
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

CloseOnSignal::CloseOnSignal(QWidget &window) : m_window(window)
{
    // If the pipe cannot be made, no handler is installed and both signals keep their default
    // action.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CloseOnSignal::onSignal);

    struct sigaction action = {};
    action.sa_handler = writeToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

CloseOnSignal::~CloseOnSignal()
{
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

void CloseOnSignal::onSignal()
{
    char buffer[16];
    // Several signals may have left several bytes; reading them all keeps the notifier from firing
    // again for them.
    while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    // A dialog waiting for its OK (at start-up, say) is answered first, so that the code that
    // opened it can finish; the window closes right after.
    for (int open = 0; open < kMaxNestedDialogs; ++open) {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            break;
        }
        dialog->reject();
    }
    QTimer::singleShot(0, &m_window, &QWidget::close);
}

#else

CloseOnSignal::CloseOnSignal(QWidget &window) : m_window(window) {}
CloseOnSignal::~CloseOnSignal() = default;
void CloseOnSignal::onSignal() {}

#endif
