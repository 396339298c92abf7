#include "cli_output.h"

#include "readout_format.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

void printOutBytes(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void printOut(const QString &text)
{
    printOutBytes(text.toUtf8());
}

namespace {

// Whether standard error holds a progress line that no line end has closed yet.
bool g_progressLineOpen = false;

} // namespace

void showProgressLine(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
    std::fflush(stderr);
    g_progressLineOpen = true;
}

void closeProgressLine(const char *ending)
{
    if (!g_progressLineOpen) {
        return;
    }
    std::fputs(ending, stderr);
    std::fflush(stderr);
    g_progressLineOpen = false;
}

void printError(const QString &message)
{
    // The step under way stays in view above the message that ends it.
    closeProgressLine("\n");
    const QByteArray line = QStringLiteral("calvento-cli: %1\n").arg(message).toUtf8();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

bool standardErrorIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

QString voltsText(std::uint8_t raw)
{
    return formatGeneral(supplyVolts(raw), QLocale::c());
}
