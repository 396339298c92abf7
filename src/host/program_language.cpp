/*
 * Chooses between Bulgarian and English and installs translators for that choice. languageCode
 * reduces a name to "bg", "en" or empty, localeLanguage applies it to the locale variables, and
 * both install functions share one helper that loads a file and installs it as a child of the
 * application.
 */
#include "program_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {

const QString kBulgarian = QStringLiteral("bg");
const QString kEnglish = QStringLiteral("en");

QTranslator *install(QCoreApplication &app, const QString &name, const QString &folder)
{
    // The translator is parented to the application; on failure the unique_ptr deletes it, and on
    // success release() leaves it to the application.
    auto translator = std::make_unique<QTranslator>(&app);
    if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator.get())) {
        return nullptr;
    }
    return translator.release();
}

} // namespace

QString languageCode(const QString &asked)
{
    // "en_GB" gives "en", and " EN-us " gives "EN", lowered to "en".
    const QString code = asked.trimmed().section(QLatin1Char('_'), 0, 0).section(u'-', 0, 0);
    const QString lower = code.toLower();
    return lower == kBulgarian || lower == kEnglish ? lower : QString();
}

QString localeLanguage()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty()) {
            continue;
        }
        // language[_territory][.codeset][@modifier]
        const QString language = value.section(u'.', 0, 0).section(u'@', 0, 0);
        // The first non-empty variable decides alone: LC_ALL=C with LANG=bg_BG.UTF-8 gives
        // English.
        return languageCode(language) == kBulgarian ? kBulgarian : kEnglish;
    }
    return kEnglish;
}

QTranslator *installQtBulgarian(QCoreApplication &app)
{
    return install(app, QStringLiteral("qtbase_bg"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QTranslator *installProgramTranslation(QCoreApplication &app, const QString &name)
{
    return install(app, name, QStringLiteral(":/translations"));
}
