#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// The command-line habits every program of the project keeps: -h/--help and -v/--version print
// to standard output and end the program with status 0; an unknown option, a missing or bad
// value or an unexpected argument prints the error and the usage to standard error and ends it
// with status 2. The program adds its own options to parser() before parse().
class ProgramCommandLine
{
public:
    static constexpr int kUsageErrorStatus = 2;

    ProgramCommandLine(const QString &programName, const QString &description);

    QCommandLineParser &parser() { return m_parser; }
    const QCommandLineParser &parser() const { return m_parser; }

    // A program that takes arguments of its own (a command and its words) says so before
    // parse(); any other refuses every argument that is not an option.
    void acceptPositionalArguments() { m_positionalAccepted = true; }

    // A wrong command line then prints the error and a pointer to --help, not the whole help.
    void setShortUsageErrors() { m_shortUsageErrors = true; }

    // Parses the arguments, the program's own name first. False when the program is to end
    // instead of running; finish() then says why.
    bool parse(const QStringList &arguments);
    // A value the parser took but the program cannot use, such as a malformed port name.
    void setUsageError(const QString &message);
    // The port-list entry ("COM3") an option names, for an option that takes a port; empty
    // when the option is not given. A value that is not COM1..COM255 becomes the usage error.
    QString portValue(const QString &optionName);

    bool runs() const { return m_outcome == Outcome::Run; }
    int exitStatus() const;
    // What finish() prints: the help or the version line, or the error followed by the usage
    // (or by the pointer to --help).
    // The usage line names the program as it was started, so it needs a QCoreApplication.
    QString message() const;
    // Prints message() to standard output (status 0) or standard error; returns the status.
    int finish() const;

private:
    enum class Outcome
    {
        Run,
        Help,
        Version,
        UsageError
    };

    QString m_programName;
    QCommandLineParser m_parser;
    QCommandLineOption m_helpOption;
    QCommandLineOption m_versionOption;
    Outcome m_outcome = Outcome::Run;
    bool m_positionalAccepted = false;
    bool m_shortUsageErrors = false;
    QString m_error;
};
