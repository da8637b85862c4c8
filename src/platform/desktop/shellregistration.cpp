/*
 * Writes a document type's files under the user's data folder, or takes them away again, and
 * starts the desktop tools that rebuild the databases. Every path is computed afresh from m_params
 * and DataHome, so removal finds the files only with the same ids and the same environment as when
 * they were written. Register goes from the refusal check through the claim and the system entry
 * to one batch, and runs the tools after its commit. Unregister and the clean-up of a stale user
 * copy share RemoveFiles, which collects in m_leftBehind what would not go.
 */
#include "platform/desktop/shellregistration.h"

#include "platform/desktop/desktoplog.h"
#include "platform/desktop/desktoptools.h"
#include "platform/desktop/filebatch.h"
#include "platform/desktop/nativepath.h"
#include "platform/desktop/shellicons.h"
#include "platform/desktop/userfolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>
#include <utility>

namespace {

// Removes a file we wrote; true when it is gone.
bool RemoveFile(const QString& path)
{
    QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too;
    // otherwise such a link would be reported as gone while still there. A path with nothing at it
    // counts as success.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

// Removes the folders that removing our files left empty, up to (and not
// including) top.
void RemoveEmptyParents(const QString& path, const QString& top)
{
    QDir dir = QFileInfo(path).absoluteDir();
    const QString stop = QDir::cleanPath(top);
    // The added slash keeps top itself and siblings that merely share its prefix out of reach:
    // with top "/d/share", "/d/share/icons" matches, but "/d/share" and "/d/share2/icons" do not.
    while (QDir::cleanPath(dir.absolutePath()).startsWith(stop + QLatin1Char('/'))) {
        const QString current = dir.absolutePath();
        // rmdir only removes an empty folder, so the first one that still holds something ends the
        // climb. The path is saved before cdUp because dir has already moved to the parent when
        // the folder is removed.
        if (!dir.cdUp() || !QDir().rmdir(current))
            break;
    }
}

// Whether a database misses what was written into source: it is not there,
// or older (a run of its tool was stopped, or the program ended first).
bool IsOlder(const QString& database, const QString& source)
{
    const QFileInfo info(database);
    // Equal times count as up to date; only a strictly earlier database is rebuilt.
    return !info.exists() || info.lastModified() < QFileInfo(source).lastModified();
}

} // namespace

CShellRegistration::CShellRegistration(Params params) : m_params(std::move(params)) {}

QString CShellRegistration::DataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool CShellRegistration::OtherTypeClaims(const QString& extension, const QString& ourMimeType)
{
    // Only the name is matched, so no file has to exist: ".abc" is looked up as "document.abc".
    // The default type, which Qt returns when nothing matches, is no claim, and neither is a type
    // that has ours among its aliases.
    QMimeDatabase db;
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("document") + extension);
    for (const QMimeType& type : types) {
        if (type.isValid() && !type.isDefault() && type.name() != ourMimeType &&
            !type.aliases().contains(ourMimeType))
            return true;
    }
    return false;
}

QString CShellRegistration::SystemEntryPath() const
{
    // Canonical paths are compared, so a program started through a link still matches its entry.
    // The path is empty when the program file does not exist, and then no entry can match.
    const QString ourProgram = QFileInfo(m_params.programPath).canonicalFilePath();
    if (ourProgram.isEmpty())
        return QString();
    const QString dataHome = QDir::cleanPath(DataHome());
    const QString name =
        QStringLiteral("/applications/") + m_params.appId + QStringLiteral(".desktop");
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        // The list of standard locations includes the user's own data folder; without this skip,
        // the user's copy would pass for a system registration.
        if (QDir::cleanPath(dir) == dataHome)
            continue;
        QFile file(dir + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The first one found is the one the desktop reads.
        const QString program = CShellEntryText::DesktopEntryProgram(file.read(1 << 20));
        // An entry that starts another program ends the search with an empty result, even if a
        // later folder has one that starts ours. Only a file that cannot be opened lets the search
        // go on.
        if (!program.isEmpty() && QFileInfo(program).canonicalFilePath() == ourProgram)
            return file.fileName();
        return QString();
    }
    return QString();
}

QString CShellRegistration::MimeType() const
{
    return CShellEntryText::MimeTypeForDocType(m_params.docTypeId);
}

QString CShellRegistration::MimePackagePath() const
{
    return DataHome() + QStringLiteral("/mime/packages/") + m_params.appId + QStringLiteral(".xml");
}

QString CShellRegistration::DesktopEntryPath() const
{
    return DataHome() + QStringLiteral("/applications/") + m_params.appId +
           QStringLiteral(".desktop");
}

QString CShellRegistration::DBusServicePath() const
{
    return DataHome() + QStringLiteral("/dbus-1/services/") + m_params.appId +
           QStringLiteral(".service");
}

QString CShellRegistration::AppIconPath(int size) const
{
    // arg() applies to the literal alone, filling both places (48 gives "48x48"), so a "%1" in the
    // data folder's own path stays as it is.
    return DataHome() + QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(size) + m_params.appId +
           QStringLiteral(".png");
}

QString CShellRegistration::DocIconPath(int size) const
{
    return DataHome() + QStringLiteral("/icons/hicolor/%1x%1/mimetypes/").arg(size) +
           CShellEntryText::MimeIconName(MimeType()) + QStringLiteral(".png");
}

QString CShellRegistration::TemplatePath() const
{
    const QString dir = CUserFolders::TemplatesDir();
    if (dir.isEmpty())
        return QString();
    return dir + QLatin1Char('/') + m_params.docTypeName + m_params.extension;
}

QString CShellRegistration::Refusal() const
{
    // One dot and then at least one allowed character, over the whole string: ".abc" passes, while
    // "abc", "." and ".tar.gz" do not.
    static const QRegularExpression extension(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.[A-Za-z0-9_+-]+")));
    if (!CShellEntryText::IsValidAppId(m_params.appId))
        return QStringLiteral("\"%1\" is no valid application id").arg(m_params.appId);
    // The type's name becomes the template's file name in TemplatePath, so a slash in it would
    // point into another folder.
    if (m_params.appName.isEmpty() || m_params.docTypeId.isEmpty() ||
        m_params.docTypeName.isEmpty() || m_params.docTypeName.contains(QLatin1Char('/')) ||
        !extension.match(m_params.extension).hasMatch())
        return QStringLiteral("the document type is not fully named");
    const QString exec = CShellEntryText::ExecRefusal(m_params.programPath);
    if (!exec.isEmpty())
        return QStringLiteral("no Exec line can name the program (%1): %2")
            .arg(exec, CNativePath::Display(m_params.programPath));
    if (m_params.programPath.contains(QLatin1Char('%')) &&
        ::access(CShellEntryText::kEnvProgram, X_OK) != 0)
        return QStringLiteral("the program's path holds '%', and %1 is missing to start it")
            .arg(QLatin1String(CShellEntryText::kEnvProgram));
    if (DataHome().isEmpty())
        return QStringLiteral("there is no data folder (XDG_DATA_HOME, HOME)");
    return QString();
}

bool CShellRegistration::Register()
{
    // Reset before the refusal check, so that a refused call does not leave the previous call's
    // answer in ClaimedExtension.
    m_bClaimedExtension = false;
    const QString refusal = Refusal();
    if (!refusal.isEmpty()) {
        qCWarning(lcDesktop).noquote() << "the file type is not registered:" << refusal;
        return false;
    }
    const QString dataHome = DataHome();

    // Ask before our package is written: once it is, it hides the other claim.
    m_bClaimedExtension = !OtherTypeClaims(m_params.extension, MimeType());
    CFileBatch batch;
    const QString systemEntry = SystemEntryPath();
    // With a system entry the batch gets none of the user's registration files; at most the
    // template is added further down.
    if (systemEntry.isEmpty()) {
        batch.Add(MimePackagePath(), CShellEntryText::MimePackage(m_params, m_bClaimedExtension));
        for (const auto& [size, png] : CShellIcons::Rasterise(m_params.appIcons))
            batch.Add(AppIconPath(size), png);
        for (const auto& [size, png] : CShellIcons::Rasterise(m_params.docIcons))
            batch.Add(DocIconPath(size), png);
        batch.Add(DesktopEntryPath(), CShellEntryText::DesktopEntry(m_params));
        batch.Add(DBusServicePath(), CShellEntryText::DBusService(m_params));
    } else {
        RemoveStaleUserCopy(systemEntry);
    }

    // The empty new document, only where the extension is ours. Whatever
    // is at that name already, a link too, is the user's and left alone.
    const QString templatePath = TemplatePath();
    // The templates folder is never created here; if it is missing, registration goes on without a
    // template.
    if (m_bClaimedExtension && !templatePath.isEmpty() && QFileInfo(templatePath).dir().exists()) {
        const QFileInfo info(templatePath);
        if (!info.exists() && !info.isSymLink())
            batch.Add(templatePath, QByteArray());
    }

    // Both answers are taken before Commit writes the files, and decide afterwards which tools
    // have to run.
    const bool mimeChanged = batch.Changes(MimePackagePath());
    const bool desktopChanged = batch.Changes(DesktopEntryPath());
    if (!batch.Commit())
        return false;

    if (!systemEntry.isEmpty())
        return true;
    // The databases are rebuilt once every file is in place, while the
    // program goes on.
    const QString mime = dataHome + QStringLiteral("/mime");
    // The age is checked as well, because unchanged files do not prove that the last rebuild
    // finished: a package written at 10:00 beside a cache from 9:50 starts the tool again.
    if (mimeChanged || IsOlder(mime + QStringLiteral("/mime.cache"), MimePackagePath()))
        CDesktopTools::Shared().Run(QStringLiteral("update-mime-database"), {mime});
    const QString applications = dataHome + QStringLiteral("/applications");
    if (desktopChanged ||
        IsOlder(applications + QStringLiteral("/mimeinfo.cache"), DesktopEntryPath()))
        CDesktopTools::Shared().Run(QStringLiteral("update-desktop-database"), {applications});
    return true;
}

void CShellRegistration::RemoveStaleUserCopy(const QString& systemEntry)
{
    qCDebug(lcDesktop).noquote() << "the system registers this program in" << systemEntry
                                 << "- the user gets no copy of it";
    QFile file(DesktopEntryPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.read(1 << 20);
    // All three conditions must hold before anything is removed. An entry whose program still
    // exists stays, even if it is another copy of this program, and so does one that does not list
    // our type first after "MimeType=".
    const QString program = CShellEntryText::DesktopEntryProgram(text);
    // Ours (it claims our type) and naming a program that is gone, such as
    // a build folder from before the package was installed.
    if (program.isEmpty() || QFileInfo::exists(program) ||
        !text.contains((QStringLiteral("MimeType=") + MimeType() + QLatin1Char(';')).toUtf8()))
        return;
    // The template is kept, since the type is still registered, by the system's entry.
    if (RemoveFiles(false))
        qCInfo(lcDesktop).noquote() << "removed the user's file type registration for" << program
                                    << "(it is gone): the system's serves";
    else
        qCWarning(lcDesktop).noquote()
            << "the user's file type registration for" << program
            << "(it is gone) hides the system's and could not be removed:"
            << m_leftBehind.join(QLatin1String(", "));
}

bool CShellRegistration::Unregister()
{
    return RemoveFiles(true);
}

bool CShellRegistration::RemoveFiles(bool withTemplate)
{
    m_leftBehind.clear();
    const QString dataHome = DataHome();
    // The id is part of every path removed below, so an invalid one must not get that far.
    // m_leftBehind still gets an entry, so the caller has something to name along with the false
    // result.
    if (!CShellEntryText::IsValidAppId(m_params.appId) || dataHome.isEmpty()) {
        // Nothing can be named to remove; say where it would have been.
        m_leftBehind.append(dataHome.isEmpty() ? m_params.appId : dataHome);
        return false;
    }
    // Every file that exists and does not go is named to the user.
    auto remove = [this](const QString& path) {
        // A failure is noted and the removal goes on, so one stubborn file does not keep the
        // others in place.
        if (!RemoveFile(path))
            m_leftBehind.append(path);
    };

    const QString mimePath = MimePackagePath();
    // The tool is started only if there was a package, so unregistering twice does not rebuild the
    // database twice.
    if (QFileInfo::exists(mimePath)) {
        remove(mimePath);
        // Rebuilding the database gives any other claim on the extension back.
        CDesktopTools::Shared().Run(QStringLiteral("update-mime-database"),
                                    {dataHome + QStringLiteral("/mime")});
    }

    const QString desktopPath = DesktopEntryPath();
    if (QFileInfo::exists(desktopPath)) {
        remove(desktopPath);
        CDesktopTools::Shared().Run(QStringLiteral("update-desktop-database"),
                                    {dataHome + QStringLiteral("/applications")});
        RemoveEmptyParents(desktopPath, dataHome);
    }

    remove(DBusServicePath());
    RemoveEmptyParents(DBusServicePath(), dataHome);

    // Icons of every size folder, including sizes an older version wrote.
    QDir hicolor(dataHome + QStringLiteral("/icons/hicolor"));
    // The size folders come from the disk and not from the sizes Register would draw now. The list
    // is complete before the loop starts, so removing an emptied size folder on the way does not
    // disturb it.
    const QStringList sizeDirs = hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& sizeDir : sizeDirs) {
        const QStringList icons{hicolor.filePath(sizeDir + QStringLiteral("/apps/") +
                                                 m_params.appId + QStringLiteral(".png")),
                                hicolor.filePath(sizeDir + QStringLiteral("/mimetypes/") +
                                                 CShellEntryText::MimeIconName(MimeType()) +
                                                 QStringLiteral(".png"))};
        for (const QString& icon : icons) {
            if (QFileInfo::exists(icon)) {
                remove(icon);
                RemoveEmptyParents(icon, dataHome);
            }
        }
    }

    // The template only if it is still the empty file we put there.
    const QString templatePath = withTemplate ? TemplatePath() : QString();
    if (!templatePath.isEmpty()) {
        const QFileInfo info(templatePath);
        // isFile() and size() look through a link at its target, so a link to an empty file has to
        // be excluded separately. A template the user has put content into has a size above 0 and
        // stays, without counting as left behind.
        if (info.isFile() && !info.isSymLink() && info.size() == 0)
            remove(templatePath);
    }
    return m_leftBehind.isEmpty();
}
