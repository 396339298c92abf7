/*
 * Installs Qt's Bulgarian translation; when it is absent, logs Qt's translations folder and
 * returns null.
 */
#include "qt_translation.h"

#include "program_language.h"

#include <QLibraryInfo>

QTranslator *loadQtTranslation(QCoreApplication &app)
{
    QTranslator *translator = installQtBulgarian(app);
    if (!translator) {
        qWarning("Qt's translation qtbase_bg is not in %s: Qt's dialogs stay in English",
                 qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    }
    return translator;
}
