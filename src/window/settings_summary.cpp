/*
 * Builds the lines of the settings summary, the name of the file they are saved under, and the
 * bytes written to that file. The lines pair translated labels with the positions in array order.
 * The naming rule and the encoding depend neither on each other nor on the lines.
 */
#include "settings_summary.h"

#include <QCoreApplication>
#include <QStringEncoder>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QStringList settingsSummaryLines(const std::array<int, kSettingCount> &positions,
                                 const QString &fanModeCaption)
{
    // The labels are marked for extraction here and translated in the loop; the static_assert
    // keeps this table as long as kSettingCount, so each index in the loop has a label.
    static const char *const kTexts[] = {
        QT_TRANSLATE_NOOP("SettingsSummary", "Горивна Помпа Режим Палене = "),
        QT_TRANSLATE_NOOP("SettingsSummary", "Горивна Помпа Режим Горене 1 = "),
        QT_TRANSLATE_NOOP("SettingsSummary", "Горивна Помпа Режим Горене 2 = "),
        QT_TRANSLATE_NOOP("SettingsSummary", "Турбина Режим Палене = "),
        QT_TRANSLATE_NOOP("SettingsSummary", "Турбина Режим Горене 1 = "),
        QT_TRANSLATE_NOOP("SettingsSummary", "Турбина Режим Горене 2 = "),
        QT_TRANSLATE_NOOP("SettingsSummary", "Време на Работа = "),
    };
    static_assert(std::size(kTexts) == kSettingCount);
    QStringList lines{QCoreApplication::translate("SettingsSummary", "Настройки")};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        lines.append(QCoreApplication::translate("SettingsSummary", kTexts[i]) +
                     QString::number(positions[i]));
    }
    lines.append(fanModeCaption);
    return lines;
}

QString summaryFileName(const QString &chosen)
{
    const qsizetype dot = chosen.lastIndexOf(u'.');
    if (dot < 0) {
        return chosen + QStringLiteral(".txt");
    }
    // A folder separator or colon after the last dot means the dot was not an extension: "a.b/c"
    // becomes "a.b/c.txt", while "c.log" becomes "c.txt".
    for (qsizetype i = dot + 1; i < chosen.size(); ++i) {
        const QChar c = chosen.at(i);
        if (c == u'\\' || c == u'/' || c == u':') {
            return chosen + QStringLiteral(".txt");
        }
    }
    return chosen.left(dot) + QStringLiteral(".txt");
}

namespace {

bool systemEncodingIsUtf8()
{
#ifdef Q_OS_WIN
    return GetACP() == CP_UTF8;
#else
    // Qt takes the 8-bit encoding of Unix systems to be UTF-8.
    return true;
#endif
}

} // namespace

QByteArray encodeSummary(const QString &memoText)
{
    QString text;
    if (!memoText.isEmpty()) {
        text = memoText;
        // Every newline becomes CR LF and one more ends the last line; an empty memo gives no line
        // at all.
        text.replace(u'\n', QStringLiteral("\r\n"));
        text += QStringLiteral("\r\n");
    }
    if (systemEncodingIsUtf8()) {
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    // The ANSI code page; a character it cannot hold becomes its replacement character.
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}
