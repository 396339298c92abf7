#pragma once

#include "program_command_line.h"

#include <QString>
#include <QStringList>

// What the window program is asked to do beyond its default start.
struct ToolOptions
{
    QString port;      // "COMn" to open at start instead of the remembered port; empty: remembered
    QString traceFile; // where to append the frame trace; empty: no trace
};

// The window program's command line. Parsing needs no QApplication, so --help, --version and
// a usage error end the program before any display or port is touched. Qt's own options
// (-platform, -style, -display, ...) are accepted and left for QApplication, which reads them
// from the same arguments.
class ToolCommandLine
{
public:
    explicit ToolCommandLine(const QStringList &arguments);

    bool runsWindow() const { return m_commandLine.runs(); }
    const ToolOptions &options() const { return m_options; }
    int exitStatus() const { return m_commandLine.exitStatus(); }
    QString message() const { return m_commandLine.message(); }
    // Prints the help, the version or the error; returns the exit status.
    int finish() const { return m_commandLine.finish(); }

private:
    void addToolOptions();
    void addQtOptions();
    void readToolOptions();

    ProgramCommandLine m_commandLine;
    ToolOptions m_options;
};
