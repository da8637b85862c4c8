#pragma once
// Where the frame path says that it fell back to a slower way: quiet unless
// asked for (QT_LOGGING_RULES="zelvi.present.info=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPresent)
