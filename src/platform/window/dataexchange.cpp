/*
 * Moves integers between edit fields and variables and stops the whole exchange when one is bad.
 * DDX_Text first prepares its control, which CDataExchange remembers; a check that fails shows its
 * message and calls Fail, which returns to that control and throws. A DDV_ call must therefore
 * come right after the DDX_ call for the same field, or the focus goes to another one.
 */
#include "platform/window/dataexchange.h"

#include "platform/resources/resources.h"
#include "platform/window/messagebox.h"
#include "platform/window/wnd.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <climits>

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

CWnd* CDataExchange::PrepareCtrl(int nIDC)
{
    CWnd* ctrl = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    // Stored even when null, so that a later Fail cannot return to an earlier field.
    m_pLastControl = ctrl;
    m_bEditLastControl = false;
    return ctrl;
}

CWnd* CDataExchange::PrepareEditCtrl(int nIDC)
{
    CWnd* ctrl = PrepareCtrl(nIDC);
    if (ctrl && !qobject_cast<QLineEdit*>(ctrl->GetSafeWidget()))
        ctrl = nullptr;
    m_pLastControl = ctrl;
    m_bEditLastControl = ctrl != nullptr;
    return ctrl;
}

void CDataExchange::Fail()
{
    // Only a save moves the focus; in the other direction the exception alone ends the exchange.
    if (m_bSaveAndValidate && m_pLastControl && m_pLastControl->GetSafeWidget()) {
        m_pLastControl->SetFocus();
        // The message box had the activation; hand it back so the field
        // really has the keyboard.
        QWidget* window = m_pLastControl->GetSafeWidget()->window();
        if (window->isVisible() && !window->isActiveWindow())
            window->activateWindow();
        if (m_bEditLastControl)
            if (auto* edit = qobject_cast<QLineEdit*>(m_pLastControl->GetSafeWidget()))
                edit->selectAll();
    }
    throw CUserException();
}

bool AfxTextToInt(const QString& text, int& value)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype firstDigit = i;
    // Accumulate the magnitude, stopping growth once it is past any limit.
    long long magnitude = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        // Growth stops above 2^32, so the magnitude reaches about 4.3e10 at most and long runs of
        // digits cannot overflow; the remaining digits are still read to check the text.
        // -3000000000 becomes INT_MIN.
        if (magnitude <= 1LL << 32)
            magnitude = magnitude * 10 + (text[i].unicode() - u'0');
        ++i;
    }
    // A sign or blanks alone are no number; value is left as it was.
    if (i == firstDigit)
        return false;
    while (i < n && isBlank(text[i]))
        ++i;
    if (i != n)
        return false;
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX)
        value = INT_MAX;
    else if (signedValue < INT_MIN)
        value = INT_MIN;
    else
        value = int(signedValue);
    return true;
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    CWnd* ctrl = pDX->PrepareEditCtrl(nIDC);
    auto* edit = ctrl ? qobject_cast<QLineEdit*>(ctrl->GetSafeWidget()) : nullptr;
    if (pDX->m_bSaveAndValidate) {
        // Without the field there is nothing trustworthy to return.
        if (!edit)
            pDX->Fail();
        int parsed = 0;
        if (!AfxTextToInt(edit->text(), parsed)) {
            // The message comes before Fail, which does not return and sets the focus once the box
            // is closed.
            AfxMessageBox(AFX_IDP_PARSE_INT);
            pDX->Fail();
        }
        value = parsed;
    } else if (edit) {
        edit->setText(QString::number(value));
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate)
        return;
    // Both limits are allowed values. After DDX_Text the variable already holds the new value, and
    // a failure here does not put the old one back.
    if (value < minVal || value > maxVal) {
        const QString prompt = AfxFormatString2(AFX_IDP_PARSE_INT_RANGE, QString::number(minVal),
                                                QString::number(maxVal));
        AfxMessageBox(prompt, MB_ICONEXCLAMATION, AFX_IDP_PARSE_INT_RANGE);
        pDX->Fail();
    }
}
