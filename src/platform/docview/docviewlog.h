#pragma once
// The docview library's one logging category, "zelvi.docview": frames, their bars and the
// application shell.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDocView)
