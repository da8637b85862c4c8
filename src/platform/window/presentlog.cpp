/*
 * Defines the category once; by default only warnings and worse get through.
 */
#include "platform/window/presentlog.h"

Q_LOGGING_CATEGORY(lcPresent, "zelvi.present", QtWarningMsg)
