/*
 * Defines the calvento.remote category, with info messages enabled by default.
 */
#include "remote_logging.h"

Q_LOGGING_CATEGORY(lcRemote, "calvento.remote", QtInfoMsg)
