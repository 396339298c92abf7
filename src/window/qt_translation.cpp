#include "qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator *loadQtTranslation(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_bg"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        qWarning("Qt's translation qtbase_bg is not in %s: Qt's dialogs stay in English",
                 qPrintable(folder));
        delete translator;
        return nullptr;
    }
    return translator;
}
