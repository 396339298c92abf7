// Stop requests on Windows. A console program hears Ctrl-C, Ctrl-Break and the closing of its
// console window through a console control handler. Logoff and shutdown reach a program that
// loads user32 (every Qt program does) only as window messages, so a hidden top-level window
// listens for the end of the session; a message-only window would not be told.
#include "stop_signals.h"

#include <QPointer>
#include <QSocketNotifier>
#include <mutex>
#include <windows.h>

namespace {

constexpr wchar_t kWindowClass[] = L"CalventoStopSignals";

std::mutex g_mutex;
StopSignals *g_instance = nullptr; // guarded by g_mutex
bool g_handlerInstalled = false;   // guarded by g_mutex
HWND g_sessionWindow = nullptr;    // used on the thread that made the instance only

// Asks the instance, from any thread, to emit stopRequested() from its own event loop.
bool postStopRequest()
{
    const std::lock_guard lock(g_mutex);
    if (!g_instance) {
        return false;
    }
    QMetaObject::invokeMethod(g_instance, &StopSignals::stopRequested, Qt::QueuedConnection);
    return true;
}

// Runs on a thread the system starts for it. After Ctrl-C and Ctrl-Break the program goes on.
// After the other events the system ends the process as soon as the handler returns, so the
// handler does not return: the main thread ends the program in its own order, as after
// SIGTERM, and the system's own time limit still holds. Without an instance the next handler
// (the default one, which ends the process) takes the event.
BOOL WINAPI onConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return postStopRequest() ? TRUE : FALSE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (!postStopRequest()) {
            return FALSE;
        }
        ::Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

// The session may end as soon as WM_ENDSESSION returns, so the request is delivered at once,
// on this thread: a window closes (and stores its port) before the message returns.
LRESULT CALLBACK onSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_QUERYENDSESSION) {
        return TRUE;
    }
    if (message == WM_ENDSESSION) {
        if (wParam != FALSE) {
            QPointer<StopSignals> instance;
            {
                const std::lock_guard lock(g_mutex);
                instance = g_instance;
            }
            if (instance) {
                emit instance->stopRequested();
            }
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND createSessionWindow()
{
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = onSessionMessage;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kWindowClass;
    // A second registration fails with ERROR_CLASS_ALREADY_EXISTS, which is fine.
    ::RegisterClassExW(&windowClass);
    // Never shown; a top-level window, because only those are told that the session ends.
    return ::CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                             module, nullptr);
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    {
        const std::lock_guard lock(g_mutex);
        g_instance = this;
        // Installed once and never removed: a handler may be waiting in it at the end.
        if (!g_handlerInstalled) {
            g_handlerInstalled = ::SetConsoleCtrlHandler(onConsoleControl, TRUE) != FALSE;
        }
        m_valid = g_handlerInstalled;
    }
    g_sessionWindow = createSessionWindow();
    m_valid = m_valid && g_sessionWindow != nullptr;
}

StopSignals::~StopSignals()
{
    if (g_sessionWindow) {
        ::DestroyWindow(g_sessionWindow);
        g_sessionWindow = nullptr;
    }
    const std::lock_guard lock(g_mutex);
    if (g_instance == this) {
        g_instance = nullptr;
    }
}
