#pragma once
// The framework's message boxes: a modal QMessageBox captioned with the
// application's name, over the active dialog or the main window, which is
// disabled while the box is open.

#include "platform/core/windefs.h"

#include <QString>
#include <QStringList>

// Button sets, default buttons and results beyond the common ones.
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;

// Shows text with the buttons and icon of nType (an exclamation icon when
// nType names none) and returns the button pressed (IDOK, IDCANCEL, IDYES, ...).
int AfxMessageBox(const QString& text, UINT nType = MB_OK, UINT nIDHelp = 0);
// The same with the text of string nIDPrompt.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));

// A path short enough to read in a message: at most nMaxChars characters,
// its start and its end (where the file name is) joined by an ellipsis.
QString AfxElidePath(const QString& path, qsizetype nMaxChars = 80);

// The caption every box carries: the application's name.
QString AfxGetMessageBoxCaption();

// With a hook set, no box is shown: the hook answers instead (a scripted
// session).
using AfxMessageBoxHook = int (*)(const QString& text, UINT nType);
void AfxSetMessageBoxHook(AfxMessageBoxHook hook);

// Told of every box, shown or answered by the hook: once when it is asked
// (nResult 0) and once when it has its answer.
using AfxMessageBoxObserver = void (*)(const QString& text, const QString& caption, UINT nType,
                                       int nResult);
void AfxSetMessageBoxObserver(AfxMessageBoxObserver observer);

// While one lives, boxes that only tell (an OK button alone) are kept in it
// instead of shown, so that the caller can say several things in one box;
// boxes that ask still come up. The innermost one keeps them.
class CMessageBoxCollector
{
public:
    CMessageBoxCollector();
    ~CMessageBoxCollector();
    CMessageBoxCollector(const CMessageBoxCollector&) = delete;
    CMessageBoxCollector& operator=(const CMessageBoxCollector&) = delete;

    // The texts kept so far, oldest first.
    const QStringList& GetTexts() const { return m_texts; }
    // Whether the box of nType is kept; it then takes text.
    static bool Keep(const QString& text, UINT nType);

private:
    QStringList m_texts;
    CMessageBoxCollector* m_pOuter;
};
