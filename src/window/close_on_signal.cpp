#include "close_on_signal.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kMaxNestedDialogs = 4;

} // namespace

CloseOnSignal::CloseOnSignal(QWidget &window) : m_window(window)
{
    connect(&m_signals, &StopSignals::stopRequested, this, &CloseOnSignal::onStopRequested);
}

void CloseOnSignal::onStopRequested()
{
    // Dialogs waiting for their OK are answered, so that the code that opened them can finish.
    for (int open = 0; open < kMaxNestedDialogs; ++open) {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            break;
        }
        dialog->reject();
    }
    // A shown window closes here and now, before the answered dialogs return into whatever
    // waited under them: a waiting exchange must find the port closed, not send again.
    // During start-up the window is not shown yet; it closes once the event loop runs.
    if (m_window.isVisible()) {
        m_window.close();
    } else {
        QTimer::singleShot(0, &m_window, &QWidget::close);
    }
}
