/*
 * Works out the language calvento-cli speaks and puts its translations into the application. The
 * --language value is picked out of the raw arguments before the command line is parsed, and then
 * weighed against the settings file and the locale. Every translator installed here gets one
 * shared object name, so that removeCliLanguage can later find them among the application's
 * children and take them all out together.
 */
#include "cli_language.h"

#include "program_language.h"
#include "user_settings.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

const QString kOption = QStringLiteral("--language");
const QString kEnglish = QStringLiteral("en");
const QString kTranslatorName = QStringLiteral("calventoCliTranslator");

// Tags a translator with the shared name that removeCliLanguage searches for; a null translator is
// passed over.
void keep(QTranslator *translator)
{
    if (translator) {
        translator->setObjectName(kTranslatorName);
    }
}

} // namespace

QString languageOptionValue(const QStringList &arguments)
{
    QString value;
    // Index 0 is the program's name and is skipped; "--" ends the options. A later --language
    // overwrites an earlier one, so the last one wins. A bare "--language" as the final argument
    // gives an empty value, because value(i + 1) lies past the end.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            break;
        }
        if (argument == kOption) {
            value = arguments.value(i + 1);
            ++i;
        } else if (argument.startsWith(kOption + u'=')) {
            value = argument.mid(kOption.size() + 1);
        }
    }
    return value;
}

QString chooseCliLanguage(const QString &optionValue)
{
    if (const QString given = languageCode(optionValue); !given.isEmpty()) {
        return given;
    }
    if (const QString chosen = languageCode(UserSettings::language().value_or(QString()));
        !chosen.isEmpty()) {
        return chosen;
    }
    return localeLanguage();
}

void installCliLanguage(QCoreApplication &app, const QString &language)
{
    // Removes the previous translations first, so a second call replaces the language instead of
    // stacking translators on top of it.
    removeCliLanguage(app);
    if (language == kEnglish) {
        keep(installProgramTranslation(app, QStringLiteral("calvento_en")));
        return;
    }
    // Any value other than "en" installs the Bulgarian translations here.
    keep(installProgramTranslation(app, QStringLiteral("calvento_cli_bg")));
    keep(installQtBulgarian(app));
}

void removeCliLanguage(QCoreApplication &app)
{
    for (QTranslator *translator : app.findChildren<QTranslator *>(kTranslatorName)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}
