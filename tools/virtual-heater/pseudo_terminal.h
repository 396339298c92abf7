#pragma once

#include <QString>

// One pseudo-terminal pair: the master, non-blocking, and one slave descriptor in raw mode.
// Holding the slave keeps the master from reporting a hang-up while no client has the slave
// open, and keeps the slave from echoing before a client has set its own raw mode.
class PseudoTerminal
{
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool open();
    // Closes both ends: a client that has the slave open gets a read error, and the slave's
    // name disappears from /dev/pts.
    void close();

    bool isOpen() const { return m_master >= 0; }
    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

private:
    bool openSlave();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
