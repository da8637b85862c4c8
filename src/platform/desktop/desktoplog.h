#pragma once
// The desktop library's one logging category, "zelvi.desktop": settings, recent files, the user's
// folders, registration and shell requests.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
