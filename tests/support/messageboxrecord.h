#pragma once
// The tests' record of the message boxes asked so far, heard as the boxes'
// observer (installed by testmain.cpp).

#include "platform/window/messagebox.h"

#include <QString>

struct AfxMessageBoxRecord
{
    unsigned count = 0; // boxes so far
    QString text;       // of the last one
    QString caption;
    UINT nType = 0;
    int nResult = 0; // 0 while the last box is still up
};

inline AfxMessageBoxRecord& MessageBoxRecord()
{
    static AfxMessageBoxRecord record;
    return record;
}

inline void RecordMessageBox(const QString& text, const QString& caption, UINT nType, int nResult)
{
    AfxMessageBoxRecord& record = MessageBoxRecord();
    if (nResult == 0)
        ++record.count;
    record.text = text;
    record.caption = caption;
    record.nType = nType;
    record.nResult = nResult;
}

inline const AfxMessageBoxRecord& AfxGetMessageBoxRecord()
{
    return MessageBoxRecord();
}

// Starts the count again.
inline void AfxResetMessageBoxRecord()
{
    MessageBoxRecord() = AfxMessageBoxRecord();
}
