#pragma once

#include <QLoggingCategory>

// calvento.remote: the server of calvento-cli serve. Every command from outside is logged
// here at info level, which is on by default, with its time and origin.
Q_DECLARE_LOGGING_CATEGORY(lcRemote)
