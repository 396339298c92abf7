#pragma once

#include <QCoreApplication>

// calvento-cli's own texts are written in English and translated into Bulgarian, in the
// translation context "Cli": CliText::tr("no answer").
struct CliText
{
    Q_DECLARE_TR_FUNCTIONS(Cli)
};
