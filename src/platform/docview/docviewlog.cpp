#include "platform/docview/docviewlog.h"

// Info and above by default: a fallback says so in one line.
Q_LOGGING_CATEGORY(lcDocView, "zelvi.docview", QtInfoMsg)
