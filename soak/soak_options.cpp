#include "soak_options.h"

#include <QCommandLineParser>
#include <cstdio>
#include <random>

namespace {

constexpr int kMaxFaultSeconds = 24 * 3600;

} // namespace

std::optional<SoakOptions> ParseSoakOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the tool offscreen against a virtual heater that misbehaves at "
                       "random, then checks that the link comes back."));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("How long the faults go on (default 60)."),
                                     QStringLiteral("n"), QStringLiteral("60"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the fault sequence (default: random)."),
                                  QStringLiteral("n"));
    parser.addOption(seconds);
    parser.addOption(seed);
    parser.addHelpOption();

    const auto usage = [&parser] {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return std::nullopt;
    };
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return usage();
    }
    if (parser.isSet(QStringLiteral("help"))) {
        return usage();
    }

    SoakOptions options;
    bool ok = false;
    options.faultSeconds = parser.value(seconds).toInt(&ok);
    if (!ok || options.faultSeconds < 1 || options.faultSeconds > kMaxFaultSeconds) {
        return usage();
    }
    if (parser.isSet(seed)) {
        options.seed = parser.value(seed).toUInt(&ok);
        if (!ok) {
            return usage();
        }
    } else {
        options.seed = std::random_device{}();
    }
    return options;
}
