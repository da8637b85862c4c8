#pragma once
// The star document: it carries no data. It gives every star window its
// title, takes part in New, Open, Save and Close, and tells its views when
// it is about to close.

#include "platform/docview/document.h"

class CZelviDoc : public CDocument
{
protected:
    CZelviDoc();
    DECLARE_DYNCREATE(CZelviDoc)

public:
    ~CZelviDoc() override;

    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;
    void OnCloseDocument() override;

    DECLARE_MESSAGE_MAP()
};
