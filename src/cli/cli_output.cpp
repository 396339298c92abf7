#include "cli_output.h"

#include "readout_format.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

void PrintOutBytes(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintOut(const QString &text)
{
    PrintOutBytes(text.toUtf8());
}

void PrintError(const QString &message)
{
    const QByteArray line = QStringLiteral("calvento-cli: %1\n").arg(message).toUtf8();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

bool StandardErrorIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

QString LocalTimeText(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QString ModeText(std::uint8_t mode)
{
    const QString name = HeaterModeName(mode);
    return name.isEmpty() ? QString::number(mode) : QStringLiteral("%1 %2").arg(mode).arg(name);
}

QString VoltsText(std::uint8_t raw)
{
    return FormatGeneral(SupplyVolts(raw), QLocale::c());
}
