#include "window_language.h"

#include "program_language.h"
#include "qt_translation.h"
#include "user_settings.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcLanguage, "calvento.language", QtWarningMsg)

namespace {

const QString kBulgarian = QStringLiteral("bg");
const QString kEnglish = QStringLiteral("en");
const QString kTranslatorName = QStringLiteral("calventoTranslator");

void removeEarlierTranslators(QApplication &app)
{
    for (QTranslator *translator : app.findChildren<QTranslator *>(kTranslatorName)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// The translator is the application's child, so it lives as long as the texts it serves.
void installEnglish(QApplication &app)
{
    QTranslator *translator = installProgramTranslation(app, QStringLiteral("calvento_en"));
    if (!translator) {
        qCWarning(lcLanguage) << "the English translation is missing from the program";
        return;
    }
    translator->setObjectName(kTranslatorName);
}

} // namespace

QString installWindowLanguage(QApplication &app, const QString &requested)
{
    QString asked = requested;
    if (asked.isEmpty()) {
        asked = UserSettings::language().value_or(kBulgarian);
    }
    QString language = languageCode(asked);
    if (language.isEmpty()) {
        qCWarning(lcLanguage).noquote()
            << QStringLiteral("language \"%1\" is not available (bg, en); the window stays "
                              "Bulgarian")
                   .arg(asked);
        language = kBulgarian;
    }

    removeEarlierTranslators(app);
    if (language == kEnglish) {
        // Our texts from the translation compiled in; Qt's own texts are English already.
        installEnglish(app);
    } else if (QTranslator *qt = loadQtTranslation(app)) {
        // Our texts are Bulgarian as written; Qt's own dialogs need Qt's translation.
        qt->setObjectName(kTranslatorName);
    }
    return language;
}
