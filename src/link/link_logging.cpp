/*
 * Defines the three logging categories, each showing only warnings and above by default.
 */
#include "link_logging.h"

Q_LOGGING_CATEGORY(lcLink, "calvento.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPorts, "calvento.ports", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "calvento.settings", QtWarningMsg)
