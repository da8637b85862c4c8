#include "platform/present/presentlog.h"

// Info and above by default: a fallback says so in one line.
Q_LOGGING_CATEGORY(lcPresent, "zelvi.present", QtInfoMsg)
