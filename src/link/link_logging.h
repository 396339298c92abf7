#pragma once

#include <QLoggingCategory>

// The tool's logging categories. Warnings go to standard error by default; debug messages
// appear with QT_LOGGING_RULES="calvento.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcLink)     // calvento.link: the line, the reader, the exchange
Q_DECLARE_LOGGING_CATEGORY(lcPorts)    // calvento.ports: the port table and the probe
Q_DECLARE_LOGGING_CATEGORY(lcSettings) // calvento.settings: the per-user settings
