/*
 * Builds the list of mode keys once and maps modes onto it. Any mode past the named ones clamps to
 * the final "other". Example: mode 2 gives "burning1"; mode 7 becomes min(7, 5) = 5, which is
 * "other".
 */
#include "heater_modes.h"

#include "heater_commands.h"
#include "readout_format.h"

// modeKey's clamp relies on this: "other" lands right after the last named mode.
static_assert(kHeaterModeKeys.size() == kModePurge + 1, "one key for every named mode");

const QStringList &modeKeys()
{
    static const QStringList keys = [] {
        QStringList named;
        for (const char *key : kHeaterModeKeys) {
            named.append(QLatin1String(key));
        }
        named.append(QStringLiteral("other"));
        return named;
    }();
    return keys;
}

QString modeKey(std::uint8_t mode)
{
    const QStringList &keys = modeKeys();
    return keys.at(std::min<qsizetype>(mode, keys.size() - 1));
}

QString modeText(std::uint8_t mode)
{
    const QString name = heaterModeName(mode);
    return name.isEmpty() ? QString::number(mode) : QStringLiteral("%1 %2").arg(mode).arg(name);
}
