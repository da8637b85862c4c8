#pragma once
// What a screen reader meets in the MDI client area: its star windows, as
// Qt offers them, and its two scroll bars, named, which Qt leaves out.

class QMdiArea;

void AfxExposeMDIClient(QMdiArea* area);
