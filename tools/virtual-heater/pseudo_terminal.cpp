/*
 * Opens a pseudo-terminal pair and keeps both ends. The master is made close-on-exec and
 * non-blocking, then granted and unlocked, and the slave is opened by name and set to raw mode at
 * 9600 baud. Any failed step closes whatever was already opened, so the object ends up either
 * fully open or fully closed.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <mutex>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// ptsname returns a static buffer; several heaters may start at once in one process.
std::mutex g_ptsnameMutex;

QString slaveNameOf(int master)
{
    const std::lock_guard lock(g_ptsnameMutex);
    const char *name = ::ptsname(master);
    // A null name becomes an empty path, which openSlave() treats as failure.
    return name ? QString::fromLocal8Bit(name) : QString();
}

// Descriptors must not leak into programs started by a test, or the line would outlive
// dropLine() in a child.
bool setFlags(int fd, bool nonBlocking)
{
    const int fdFlags = ::fcntl(fd, F_GETFD);
    if (fdFlags < 0 || ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) < 0) {
        return false;
    }
    if (!nonBlocking) {
        return true;
    }
    const int statusFlags = ::fcntl(fd, F_GETFL);
    return statusFlags >= 0 && ::fcntl(fd, F_SETFL, statusFlags | O_NONBLOCK) == 0;
}

} // namespace

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::open()
{
    // Releasing any earlier pair first lets open() be called again without leaking descriptors.
    close();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0) {
        return false;
    }
    // grantpt and unlockpt must succeed before the slave can be opened by name; close() also
    // releases the slave if openSlave() got that far before failing.
    if (!setFlags(m_master, true) || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        !openSlave()) {
        close();
        return false;
    }
    return true;
}

bool PseudoTerminal::openSlave()
{
    m_slavePath = slaveNameOf(m_master);
    if (m_slavePath.isEmpty()) {
        return false;
    }
    m_slave = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        return false;
    }
    termios mode{};
    if (::tcgetattr(m_slave, &mode) != 0) {
        return false;
    }
    ::cfmakeraw(&mode);
    ::cfsetispeed(&mode, B9600);
    ::cfsetospeed(&mode, B9600);
    return ::tcsetattr(m_slave, TCSANOW, &mode) == 0;
}

void PseudoTerminal::close()
{
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    m_slavePath.clear();
}
