#pragma once
// Modal dialogs built from the program's dialog templates.
//
// DoModal makes a QDialog from the template (dialog units converted with the
// dialog font's metrics), wraps each control in a CWnd carrying its id, runs
// OnInitDialog and then a nested event loop until EndDialog. OK and Cancel
// arrive as commands IDOK and IDCANCEL (Enter presses the default button;
// Esc and the close box are Cancel).

#include "platform/window/wnd.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class CDataExchange;
struct DialogTemplateDef;
struct DialogItemDef;

constexpr UINT BN_CLICKED = 0;

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // IDOK, IDCANCEL or what EndDialog was given; -1 when the template is
    // missing or the dialog is already open.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    // Moves data between members and controls; FALSE when a check failed
    // (the user has been told and the field has the focus).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // The font of a template: the desktop's for the classic default (8-point
    // "MS Sans Serif"). Dialog units map to pixels with the metrics of the
    // font the dialog uses, so its controls grow and shrink with it.
    struct BaseUnits
    {
        int cx; // average character width
        int cy; // character height
    };
    static QFont DialogFont(const DialogTemplateDef& tmpl);
    static BaseUnits GetBaseUnits(const QFont& font);
    static QRect MapDialogRect(const BaseUnits& units, int x, int y, int cx, int cy);

    // Called when the dialog has its controls, before it is shown. TRUE
    // gives the focus to the first control that takes it.
    virtual BOOL OnInitDialog();

protected:
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    void CreateControls(const DialogTemplateDef& tmpl, const BaseUnits& units);
    QWidget* CreateControl(const DialogItemDef& item, const QRect& rect, const BaseUnits& units);
    QWidget* OwnerWidget() const;
    void PlaceOverMainWindow();
    void SetInitialFocus();
    void DestroyDialogWidget();

    std::vector<std::unique_ptr<CWnd>> m_controls;
    int m_nModalResult = -1;
    bool m_bEnded = false;

    DECLARE_MESSAGE_MAP()
};
