#include "platform/window/filenamedialog.h"

#include "platform/resources/resources.h"
#include "platform/window/messagebox.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>

FileNameDialog::FileNameDialog(QWidget* parent, const QString& caption)
    : QFileDialog(parent, caption)
{
}

FileNameDialog::~FileNameDialog() = default;

QLineEdit* FileNameDialog::NameEdit() const
{
    // Only Qt's own dialog has the field; a desktop's dialog names files itself.
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

void FileNameDialog::ProposeFile(const QString& path)
{
    const QFileInfo proposed(path);
    // A bare name leaves the dialog in the folder it already shows.
    if (proposed.isAbsolute())
        setDirectory(proposed.absolutePath());
    selectFile(proposed.fileName());
    // Set directly, so that the field holds the name as it is, whatever selectFile made of it.
    if (QLineEdit* edit = NameEdit())
        edit->setText(proposed.fileName());
}

QString FileNameDialog::ResolveTyped(const QString& typed) const
{
    QString name = typed;
    // With a home of /home/u, "~/a.txt" becomes "/home/u/a.txt"; "~b/a.txt" is not expanded and
    // counts as relative to the folder shown.
    if (name == u'~' || name.startsWith(QLatin1String("~/")))
        name = QDir::homePath() + name.mid(1);
    return QDir::isAbsolutePath(name) ? name : directory().absoluteFilePath(name);
}

bool FileNameDialog::IsPattern(const QString& name)
{
    return name.contains(u'*') || name.contains(u'?');
}

void FileNameDialog::ShowMatching(const QFileInfo& typed)
{
    // As in the classic dialog, a name with wildcards is no file to write:
    // the list shows what matches it, and the field keeps the pattern.
    const QString folder = typed.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        AfxMessageBox(QStringLiteral("The folder %1 does not exist.\nCheck the name and try again.")
                          .arg(AfxElidePath(folder)),
                      MB_ICONEXCLAMATION);
        return;
    }
    if (QDir(folder) != directory())
        setDirectory(folder);
    // The file type list stays as it is; choosing one of its entries
    // filters by that entry again.
    if (auto* model = findChild<QFileSystemModel*>())
        model->setNameFilters({typed.fileName()});
    if (QLineEdit* edit = NameEdit())
        edit->setText(typed.fileName());
}

bool FileNameDialog::ConfirmReplace(const QString& path)
{
    const QString text = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                             .arg(AfxElidePath(QFileInfo(path).fileName()));
    // No is the default button, so a hasty Enter replaces nothing.
    return AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

void FileNameDialog::accept()
{
    QLineEdit* edit = NameEdit();
    const QString typed = edit ? edit->text() : QString();
    if (typed.isEmpty()) {
        // A folder picked in the list, or a desktop's own dialog.
        QFileDialog::accept();
        return;
    }
    const QString path = ResolveTyped(typed);
    const QFileInfo info(path);
    if (IsPattern(info.fileName())) {
        ShowMatching(info);
        return;
    }
    if (info.isDir()) {
        setDirectory(path);
        edit->clear();
        return;
    }
    // A name that ends in a slash names a folder, which is not there.
    const QString folder = info.fileName().isEmpty() ? path : info.absolutePath();
    const bool saving = acceptMode() == AcceptSave;
    if (!QFileInfo(folder).isDir()) {
        AfxMessageBox(saving ? QStringLiteral("The folder %1 does not exist.\nCheck the name and "
                                              "try again.")
                                   .arg(AfxElidePath(folder))
                             : AfxFormatString1(AFX_IDP_FAILED_INVALID_PATH, AfxElidePath(path)),
                      MB_ICONEXCLAMATION);
        return;
    }
    QString file = path;
    const bool suffixed = !defaultSuffix().isEmpty() && !info.fileName().contains(u'.');
    if (suffixed && (saving || !info.exists()))
        file += u'.' + defaultSuffix();
    if (!saving && !QFileInfo::exists(file)) {
        AfxMessageBox(AfxFormatString1(AFX_IDP_FAILED_INVALID_PATH, AfxElidePath(file)),
                      MB_ICONEXCLAMATION);
        return;
    }
    if (saving && QFileInfo::exists(file) && !testOption(DontConfirmOverwrite) &&
        !ConfirmReplace(file))
        return;
    m_strChosen = file;
    // Past Qt's own check, which would read the name again its way.
    QDialog::accept();
}
