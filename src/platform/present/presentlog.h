#pragma once
// The present library's one logging category, "zelvi.present": the frame path and the display
// servers.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPresent)
