#pragma once

#include <QString>

class QApplication;

// The window's texts are Bulgarian, in every locale. English is chosen explicitly: by the
// command line (requested, for example "en"), else by the user's setting Language=en; with
// neither the window stays Bulgarian whatever the system's locale. Qt's own dialogs follow:
// Bulgarian through Qt's qtbase_bg translation, English as Qt's own texts. Call it before the
// windows are made; calling it again replaces the earlier choice. Returns the language chosen,
// "bg" or "en"; a language the tool does not have is reported and Bulgarian is kept.
QString installWindowLanguage(QApplication &app, const QString &requested);
