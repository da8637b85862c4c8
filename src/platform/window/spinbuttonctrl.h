#pragma once
// The up-down control: two stacked arrow buttons that step a number,
// usually shown in the edit field before it (its buddy).
//
// UDS_AUTOBUDDY takes the control created just before it as the buddy;
// UDS_ALIGNRIGHT / UDS_ALIGNLEFT move the up-down inside the buddy's edge and
// make the buddy narrower by the up-down's width; UDS_SETBUDDYINT writes each
// new position into the buddy and, before a step, continues from the number
// the buddy shows if that is within the range; UDS_ARROWKEYS lets Up and Down
// in the buddy step; UDS_WRAP wraps at the limits instead of stopping there.
// Numbers are written without digit grouping.
//
// Messages: UDM_SETRANGE (lParam MAKELONG(upper, lower)), UDM_GETRANGE
// (returns the same), UDM_SETPOS (lParam low word, returns the old position)
// and UDM_GETPOS (low word the position, high word non-zero when the buddy
// shows no valid number).

#include "platform/window/wnd.h"

class CSpinButtonCtrl : public CWnd
{
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    CSpinButtonCtrl();
    ~CSpinButtonCtrl() override;

    // rect in the parent's pixels; ignored for the placement when aligned to a buddy.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    CWnd* SetBuddy(CWnd* pWndBuddy); // returns the previous buddy
    CWnd* GetBuddy() const;
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void SetRange32(int nLower, int nUpper);
    void GetRange32(int& nLower, int& nUpper) const;
    int SetPos(int nPos); // returns the previous position
    int GetPos() const { return m_nPos; }
    DWORD GetStyle() const { return m_dwStyle; }

    // One step as the arrows make it: nSteps > 0 towards the upper limit
    // (the up arrow), < 0 towards the lower limit.
    void Step(int nSteps);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The buddy's number when it shows one within the range.
    bool BuddyPos(int& pos) const;
    void WriteBuddy();
    void AlignToBuddy();
    int Clamp(int pos) const;

    DWORD m_dwStyle = 0;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    QPointer<QWidget> m_buddy;
    QPointer<QObject> m_keyFilter;
};
