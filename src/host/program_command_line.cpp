/*
 * Wraps QCommandLineParser with the shared -h and -v options and records one outcome: Run, Help,
 * Version or UsageError. The constructor adds the two options, the program adds its own and calls
 * parse(), then may call portValue() or setUsageError() for values it checks itself. When runs()
 * is false the program calls finish(), which prints message() and returns the exit status. The
 * outcome starts as Run, and a usage error set later overwrites any earlier outcome.
 */
#include "program_command_line.h"

#include "calvento_version.h"
#include "port_names.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// English texts; calvento-cli brings their Bulgarian translation.
struct Texts
{
    // Gives Texts a static tr() with the context "ProgramCommandLine", so translations look these
    // texts up under that name.
    Q_DECLARE_TR_FUNCTIONS(ProgramCommandLine)
};

} // namespace

ProgramCommandLine::ProgramCommandLine(const QString &programName, const QString &description)
    : m_programName(programName), m_helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                               Texts::tr("Show this help and exit.")),
      m_versionOption({QStringLiteral("v"), QStringLiteral("version")},
                      Texts::tr("Show the version and exit."))
{
    m_parser.setApplicationDescription(description);
    m_parser.addOption(m_helpOption);
    m_parser.addOption(m_versionOption);
}

bool ProgramCommandLine::parse(const QStringList &arguments)
{
    // The checks run in this order, so "--help --bogus" is a usage error rather than help, and
    // help wins over version when both are given.
    if (!m_parser.parse(arguments)) {
        setUsageError(m_parser.errorText());
    } else if (!m_positionalAccepted && !m_parser.positionalArguments().isEmpty()) {
        setUsageError(Texts::tr("Unexpected argument '%1'.")
                          .arg(m_parser.positionalArguments().constFirst()));
    } else if (m_parser.isSet(m_helpOption)) {
        m_outcome = Outcome::Help;
    } else if (m_parser.isSet(m_versionOption)) {
        m_outcome = Outcome::Version;
    }
    // Help and Version also return false, because the program is to end without running.
    return runs();
}

void ProgramCommandLine::setUsageError(const QString &message)
{
    m_outcome = Outcome::UsageError;
    m_error = message;
}

QString ProgramCommandLine::portValue(const QString &optionName)
{
    if (!m_parser.isSet(optionName)) {
        return {};
    }
    const QString port = m_parser.value(optionName);
    const int number = portNumberOf(port);
    // portNumberOf gives 0 for a name it refuses; the empty result then looks like a missing
    // option, so callers tell the two apart by runs().
    if (number == 0) {
        setUsageError(Texts::tr("--%1 takes a port such as COM3 (COM1..COM255), not '%2'.")
                          .arg(optionName, port));
        return {};
    }
    // The entry name is rebuilt from the number instead of passing the user's spelling through.
    return portEntryName(number);
}

int ProgramCommandLine::exitStatus() const
{
    // Help and Version count as success, so they end with status 0.
    return m_outcome == Outcome::UsageError ? kUsageErrorStatus : 0;
}

QString ProgramCommandLine::message() const
{
    switch (m_outcome) {
    case Outcome::Help:
        return m_parser.helpText();
    case Outcome::Version:
        return QStringLiteral("%1 %2\n").arg(m_programName, QLatin1String(kCalventoVersion));
    case Outcome::UsageError:
        // The short form is two lines, the error and the pointer to --help; the long form is the
        // error, a blank line and the whole help text.
        if (m_shortUsageErrors) {
            return QStringLiteral("%1: %2\n%3\n")
                .arg(m_programName, m_error,
                     Texts::tr("Try '%1 --help' for more information.").arg(m_programName));
        }
        return QStringLiteral("%1: %2\n\n%3").arg(m_programName, m_error, m_parser.helpText());
    case Outcome::Run:
        break;
    }
    return {};
}

int ProgramCommandLine::finish() const
{
    // Help and version go to standard output and errors to standard error; the flush comes before
    // the caller exits with the returned status.
    std::FILE *stream = exitStatus() == 0 ? stdout : stderr;
    std::fputs(message().toLocal8Bit().constData(), stream);
    std::fflush(stream);
    return exitStatus();
}
