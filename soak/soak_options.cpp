/*
 * Declares the soak's two options, checks their values only after a successful parse, and returns
 * options only when the command line lets the run go ahead; otherwise the exit status comes from
 * the command line's finish.
 */
#include "soak_options.h"

#include "program_command_line.h"

#include <random>

namespace {

// One day; it also keeps faultSeconds * 1000, the fault timer's interval in milliseconds, well
// inside an int.
constexpr int kMaxFaultSeconds = 24 * 3600;

} // namespace

std::optional<SoakOptions> parseSoakOptions(const QStringList &arguments, int &exitStatus)
{
    ProgramCommandLine commandLine(
        QStringLiteral("soak"),
        QStringLiteral("Runs the tool offscreen against a virtual heater that misbehaves at "
                       "random, then checks that the link comes back."));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("How long the faults go on (default 60)."),
                                     QStringLiteral("n"), QStringLiteral("60"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the fault sequence (default: random)."),
                                  QStringLiteral("n"));
    commandLine.parser().addOption(seconds);
    commandLine.parser().addOption(seed);

    SoakOptions options;
    if (commandLine.parse(arguments)) {
        const QCommandLineParser &parser = commandLine.parser();
        bool ok = false;
        options.faultSeconds = parser.value(seconds).toInt(&ok);
        // A non-number, zero, or more than a day records a usage error; the function still goes on
        // to check --seed.
        if (!ok || options.faultSeconds < 1 || options.faultSeconds > kMaxFaultSeconds) {
            commandLine.setUsageError(
                QStringLiteral("--seconds takes 1 to %1.").arg(kMaxFaultSeconds));
        }
        if (parser.isSet(seed)) {
            // ok is reused here; a value that does not read as an unsigned number records its own
            // usage error.
            options.seed = parser.value(seed).toUInt(&ok);
            if (!ok) {
                commandLine.setUsageError(QStringLiteral("--seed takes a whole number."));
            }
        } else {
            // Drawn fresh for each run; the run prints it at start so the same run can be repeated
            // with --seed.
            options.seed = std::random_device{}();
        }
    }
    // Checked outside the parse branch, so a failed parse and any usage error recorded above both
    // end here.
    if (!commandLine.runs()) {
        exitStatus = commandLine.finish();
        return std::nullopt;
    }
    return options;
}
