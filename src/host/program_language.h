#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

// The two languages of the project's programs, Bulgarian and English, as their codes.

// "bg" or "en" for a language asked for by name: "en", "EN", "en_GB" and "en-US" all mean
// English. Empty for anything else.
QString languageCode(const QString &asked);

// The language the environment's locale names for messages, as the C library reads it: the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty. Bulgarian for a bg locale
// (bg_BG.UTF-8), English for every other one, for C and POSIX, and when none is set.
QString localeLanguage();

// Installs Qt's own Bulgarian texts (qtbase_bg from Qt's translations folder) into the
// application, as a child of it. Nothing when Qt's translations are not installed.
QTranslator *installQtBulgarian(QCoreApplication &app);

// Installs one of the project's translations compiled into the program (":/translations/NAME"),
// as a child of the application. Nothing when it is missing from the program.
QTranslator *installProgramTranslation(QCoreApplication &app, const QString &name);
