#pragma once

// While one of these lives, what Qt's file dialog remembers (its history,
// last folder, view) is neither read from nor written to the settings file
// that every Qt program of the user shares (QtProject.conf): the program
// leaves no trace there, and so /Unregister has nothing of it to find.
// Settings made meanwhile land nowhere, so nothing else may be stored
// while a file dialog is up; the program's own store keeps its file open
// from start-up on and is not affected.

#include <QString>

class DialogHistoryScope
{
public:
    DialogHistoryScope();
    ~DialogHistoryScope();
    DialogHistoryScope(const DialogHistoryScope&) = delete;
    DialogHistoryScope& operator=(const DialogHistoryScope&) = delete;

private:
    static int s_nDepth;
    static QString s_strSavedPaths[2]; // native and INI format
};
