#include "platform/desktop/desktoplog.h"

// Info and above by default: a fallback says so in one line.
Q_LOGGING_CATEGORY(lcDesktop, "zelvi.desktop", QtInfoMsg)
