#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// calvento-cli speaks Bulgarian or English: the language --language names, else the settings
// file's Language, else the locale's (LC_ALL, LC_MESSAGES, LANG). Every text it prints follows,
// the port diagnoses and the mode names included; what scripts read (JSON keys, the mode keys,
// the settings file's names and values) is English in both.

// The value of the last --language among the arguments, the program's name first; empty when
// none is given. Read before the command line itself, so that its errors are in the language.
QString languageOptionValue(const QStringList &arguments);

// "bg" or "en" for the value of --language; a value that names neither is left to the command
// line to refuse, and the settings file and the locale decide meanwhile.
QString chooseCliLanguage(const QString &optionValue);

// Installs the texts of the language into the application. The wire's texts are written in
// Bulgarian and calvento-cli's own in English, so either language takes one translation; Qt's
// own texts (the help's headings, the parser's errors) follow in Bulgarian where Qt has them.
void installCliLanguage(QCoreApplication &app, const QString &language);

// Takes the translations out again, for a program that keeps its own language (serve).
void removeCliLanguage(QCoreApplication &app);
