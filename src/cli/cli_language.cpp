#include "cli_language.h"

#include "program_language.h"
#include "user_settings.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

const QString kOption = QStringLiteral("--language");
const QString kEnglish = QStringLiteral("en");
const QString kTranslatorName = QStringLiteral("calventoCliTranslator");

void keep(QTranslator *translator)
{
    if (translator) {
        translator->setObjectName(kTranslatorName);
    }
}

} // namespace

QString LanguageOptionValue(const QStringList &arguments)
{
    QString value;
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

QString ChooseCliLanguage(const QString &optionValue)
{
    if (const QString given = LanguageCode(optionValue); !given.isEmpty()) {
        return given;
    }
    if (const QString chosen = LanguageCode(UserSettings::language().value_or(QString()));
        !chosen.isEmpty()) {
        return chosen;
    }
    return LocaleLanguage();
}

void InstallCliLanguage(QCoreApplication &app, const QString &language)
{
    RemoveCliLanguage(app);
    if (language == kEnglish) {
        keep(InstallProgramTranslation(app, QStringLiteral("calvento_en")));
        return;
    }
    keep(InstallProgramTranslation(app, QStringLiteral("calvento_cli_bg")));
    keep(InstallQtBulgarian(app));
}

void RemoveCliLanguage(QCoreApplication &app)
{
    for (QTranslator *translator : app.findChildren<QTranslator *>(kTranslatorName)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}
