#pragma once

// The Open and Save As dialog. Qt's own dialog reads a typed name with a
// double quote as a list of quoted names and lets Save As name a file in a
// folder that does not exist; this one takes the name exactly as typed,
// keeps itself open while the folder is missing, takes a name with wildcards
// as a filter of the list, and keeps its history out
// of the file that every Qt program of the user shares.

#include "platform/window/dialoghistoryscope.h"

#include <QFileDialog>
#include <QString>

class QFileInfo;
class QLineEdit;

// The scope comes first, so that it is in force before Qt's dialog reads its
// history and until after it has written it.
class FileNameDialog : private DialogHistoryScope, public QFileDialog
{
public:
    FileNameDialog(QWidget* parent, const QString& caption);
    ~FileNameDialog() override;

    // Shows the name in the name field as it is, in the folder of a full path.
    void ProposeFile(const QString& path);
    // The full path the user chose, once accepted.
    QString ChosenFile() const { return m_strChosen; }

    void accept() override;

private:
    QLineEdit* NameEdit() const;
    QString ResolveTyped(const QString& typed) const;
    bool ConfirmReplace(const QString& path);
    // A name with * or ? filters the list instead of naming a file.
    static bool IsPattern(const QString& name);
    void ShowMatching(const QFileInfo& typed);

    QString m_strChosen;
};
