#pragma once
// Dialog data exchange: moving values between a dialog's members and its
// controls, and checking them on the way back.
//
// DoDataExchange runs the DDX_/DDV_ calls in order. When the user confirms,
// a value that does not parse or is out of range shows a message, puts the
// focus back on the offending field with its text selected, and ends the
// exchange by throwing CUserException, which UpdateData catches; the
// dialog stays open.

#include "platform/core/windefs.h"

class CWnd;
class QString;

// Thrown by CDataExchange::Fail after the user has been told what is wrong.
class CUserException
{
};

class CDataExchange
{
public:
    // pDlgWnd: the window whose controls take part (a dialog), by control id.
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate; // TRUE: controls to members (with checks)
    CWnd* m_pDlgWnd;

    // The edit control nIDC, remembered as the field to return to when a
    // later check fails; null when the dialog has no such edit.
    CWnd* PrepareEditCtrl(int nIDC);
    // The control nIDC, remembered likewise.
    CWnd* PrepareCtrl(int nIDC);
    // Ends the exchange: focus and selection go back to the last prepared
    // edit, then CUserException is thrown. Shows nothing itself.
    [[noreturn]] void Fail();

private:
    CWnd* m_pLastControl = nullptr;
    bool m_bEditLastControl = false;
};

// Reads a whole decimal integer: optional spaces or tabs around it, an
// optional sign, digits and nothing else. A number beyond the 32-bit range
// gives the nearest limit. False when the text is no such number.
bool AfxTextToInt(const QString& text, int& value);

void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
