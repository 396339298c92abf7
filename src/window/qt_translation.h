#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own dialogs and boxes (the save dialog, the error box, their buttons) speak the
// window's language, Bulgarian, whatever the system's locale. Loads Qt's translation
// qtbase_bg from Qt's translations folder (Debian: qt6-translations-l10n) and installs it.
// Returns the installed translator, owned by app; null when the translation is missing, and
// Qt's dialogs then stay in English.
QTranslator *loadQtTranslation(QCoreApplication &app);
