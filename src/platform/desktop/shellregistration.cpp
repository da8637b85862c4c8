#include "platform/desktop/shellregistration.h"

#include "platform/desktop/filereplace.h"
#include "platform/desktop/nativepath.h"
#include "platform/desktop/userfolders.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcDesktop, "zelvi.desktop", QtInfoMsg)

// One registration's files, written all or not at all: every new content
// first goes to a temporary file beside its target, and only when all of
// them are on disk do they take their names. A file whose content is the
// same is left as it is, so that a start with everything in place touches
// nothing and runs no database tool. A link at a name is not ours: it is
// replaced, never written through. If a rename fails, the files renamed
// before it get back what they held (or go, if they are new), and folders
// made for them go too.
class CFileBatch
{
public:
    ~CFileBatch() { Discard(); }

    void Add(const QString& path, const QByteArray& content)
    {
        Entry entry;
        entry.path = path;
        entry.content = content;
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (::lstat(native.constData(), &st) == 0) {
            entry.existed = true;
            if (S_ISLNK(st.st_mode)) {
                entry.oldLink = ReadLink(native);
                entry.isLink = true;
            } else {
                QFile existing(path);
                if (existing.open(QIODevice::ReadOnly))
                    entry.oldContent = existing.readAll();
                entry.oldMode = st.st_mode & 07777;
                // In place already, unless its mode is looser than ours.
                if (S_ISREG(st.st_mode) && (st.st_mode & 07777 & ~0644) == 0 &&
                    entry.oldContent == content)
                    return;
            }
        }
        m_entries.append(entry);
    }

    bool Changes(const QString& path) const
    {
        for (const Entry& entry : m_entries) {
            if (entry.path == path)
                return true;
        }
        return false;
    }

    // Writes every temporary file, then renames them all; false (with one
    // line said) when the registration could not be made, and then nothing
    // of it is left.
    bool Commit()
    {
        for (Entry& entry : m_entries) {
            if (!MakeFolder(QFileInfo(entry.path).absolutePath()) || !WriteTemporary(entry))
                return Fail();
        }
        for (Entry& entry : m_entries) {
            QString error;
            const QString temp = QFile::decodeName(entry.temp);
            entry.temp.clear(); // renamed or removed by AfxRenameOnto
            if (!AfxRenameOnto(temp, entry.path, 0644, &error)) {
                m_error = error;
                return Fail();
            }
            entry.renamed = true;
            qCDebug(lcDesktop).noquote() << "wrote" << entry.path;
        }
        m_entries.clear();
        m_madeFolders.clear();
        return true;
    }

private:
    struct Entry
    {
        QString path;
        QByteArray content;
        QByteArray temp; // native name of the temporary file while there is one
        bool existed = false;
        bool isLink = false;
        QByteArray oldContent;
        QByteArray oldLink;
        mode_t oldMode = 0644;
        bool renamed = false;
    };

    static QByteArray ReadLink(const QByteArray& native)
    {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(native.constData(), target.data(), target.size());
        return length < 0 ? QByteArray() : target.left(length);
    }

    bool MakeFolder(const QString& folder)
    {
        // Each folder that is not there yet is made, and remembered so that a
        // failed registration takes it away again.
        QStringList missing;
        for (QString dir = QDir::cleanPath(folder); !QFileInfo::exists(dir);
             dir = QFileInfo(dir).absolutePath()) {
            missing.prepend(dir);
            if (dir == QLatin1String("/"))
                break;
        }
        QString error;
        const bool made = CUserFolders::MakeFolders(folder, &error);
        for (const QString& dir : std::as_const(missing)) {
            if (QFileInfo(dir).isDir())
                m_madeFolders.prepend(dir);
        }
        if (!made) {
            m_error = error.isEmpty() ? QStringLiteral("cannot make ") + folder : error;
            return false;
        }
        if (!QFileInfo(folder).isDir()) {
            m_error = QStringLiteral("cannot make ") + folder;
            return false;
        }
        return true;
    }

    bool WriteTemporary(Entry& entry)
    {
        // A hidden name beside the target, so that the rename stays on one
        // file system; its length is what the application id leaves room for.
        const QByteArray target = QFile::encodeName(entry.path);
        const qsizetype slash = target.lastIndexOf('/');
        QByteArray temp = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) {
            m_error = QStringLiteral("cannot write %1: %2")
                          .arg(entry.path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        entry.temp = temp;
        const char* data = entry.content.constData();
        qsizetype left = entry.content.size();
        bool written = true;
        while (left > 0 && written) {
            const ssize_t n = ::write(fd, data, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            written = n > 0;
            data += n > 0 ? n : 0;
            left -= n > 0 ? n : 0;
        }
        const int error = errno;
        written = written && ::fsync(fd) == 0;
        written = ::close(fd) == 0 && written;
        if (!written)
            m_error = QStringLiteral("cannot write %1: %2")
                          .arg(entry.path, QString::fromLocal8Bit(std::strerror(error)));
        return written;
    }

    bool Fail()
    {
        qCWarning(lcDesktop, "file type registration stopped, and nothing of it is left: %s",
                  qUtf8Printable(m_error));
        Discard();
        return false;
    }

    // Takes back what this run wrote: temporaries, renamed files (their old
    // content returns), and the folders made for them.
    void Discard()
    {
        for (Entry& entry : m_entries) {
            if (!entry.temp.isEmpty())
                ::unlink(entry.temp.constData());
            if (!entry.renamed)
                continue;
            const QByteArray native = QFile::encodeName(entry.path);
            if (!entry.existed) {
                ::unlink(native.constData());
            } else if (entry.isLink) {
                ::unlink(native.constData());
                if (::symlink(entry.oldLink.constData(), native.constData()) != 0)
                    qCWarning(lcDesktop).noquote() << "could not put back the link" << entry.path;
            } else if (!AfxReplaceFile(entry.path, entry.oldContent, entry.oldMode)) {
                qCWarning(lcDesktop).noquote() << "could not put back" << entry.path;
            }
        }
        for (const QString& dir : std::as_const(m_madeFolders))
            QDir().rmdir(dir); // only if empty: something else may have come
        m_entries.clear();
        m_madeFolders.clear();
    }

    QList<Entry> m_entries;
    QStringList m_madeFolders; // deepest first
    QString m_error;
};

// Runs a helper tool if it is installed: by its path, with an argument
// list (no shell), its output discarded, and never for long.
void RunTool(const QString& name, const QStringList& args)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        qCDebug(lcDesktop).noquote()
            << name << "is not installed: the desktop reads the new entries later";
        return;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The caches it writes are ours too: never looser than the program's own
    // files, whatever the umask (a stricter one stays).
    process.setChildProcessModifier([] { ::umask(::umask(0) | 022); });
    process.start();
    if (!process.waitForStarted(5000))
        return;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

// Removes a file we wrote; true when it is gone.
bool RemoveFile(const QString& path)
{
    QFileInfo info(path);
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
    while (QDir::cleanPath(dir.absolutePath()).startsWith(stop + QLatin1Char('/'))) {
        const QString current = dir.absolutePath();
        if (!dir.cdUp() || !QDir().rmdir(current))
            break;
    }
}

// Value escaping of the desktop entry format for string values.
QString EscapeDesktopString(const QString& text)
{
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    if (out.startsWith(QLatin1Char(' ')))
        out.replace(0, 1, QLatin1String("\\s"));
    return out;
}

// Control characters other than those in allowed.
bool HasControlCharacters(const QString& text, const QString& allowed = QString())
{
    for (QChar c : text) {
        if ((c.unicode() < 0x20 || c.unicode() == 0x7F) && !allowed.contains(c))
            return true;
    }
    return false;
}

// Whether the text is the same when written as UTF-8: no kept raw bytes,
// no lone surrogates, no NUL.
bool IsText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isNull())
            return false;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

// The longest id whose desktop entry and service file names fit in
// NAME_MAX together with the temporary name each is written through first
// ("." before, ".XXXXXX" after); it is also within the 255 characters of a
// bus name.
constexpr qsizetype kTemporaryNameExtra = qsizetype(sizeof "." - 1 + sizeof ".XXXXXX" - 1);
constexpr qsizetype kMaxAppIdLength =
    NAME_MAX - kTemporaryNameExtra - qsizetype(sizeof ".desktop" - 1);

// Starts a program named by its full path, whatever the path holds.
constexpr const char* kEnvProgram = "/usr/bin/env";

QImage SquareIcon(const QList<QImage>& images, int size)
{
    // The smallest picture at least as large, else the largest there is.
    const QImage* best = nullptr;
    for (const QImage& image : images) {
        if (image.isNull())
            continue;
        const int extent = qMin(image.width(), image.height());
        const int bestExtent = best ? qMin(best->width(), best->height()) : 0;
        if (!best || (extent >= size && (bestExtent < size || extent < bestExtent)) ||
            (bestExtent < size && extent > bestExtent))
            best = &image;
    }
    if (!best)
        return QImage();
    if (best->width() == size && best->height() == size)
        return best->convertToFormat(QImage::Format_ARGB32);
    const QImage scaled = best->scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage square(size, size, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return square;
}

QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

CShellRegistration::CShellRegistration(Params params) : m_params(std::move(params)) {}

const QList<int>& CShellRegistration::IconSizes()
{
    static const QList<int> sizes{16, 24, 32, 48, 64, 128, 256};
    return sizes;
}

QString CShellRegistration::DataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString CShellRegistration::AppIdForExecutable(const QString& domain, const QString& programPath)
{
    QString base = QFileInfo(programPath).completeBaseName();
    QString element;
    for (QChar c : base) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                             c == QLatin1Char('_');
        element += allowed ? c : QLatin1Char('_');
    }
    if (element.isEmpty())
        element = QStringLiteral("App");
    if (element[0].isDigit())
        element.prepend(QLatin1Char('_'));
    element[0] = element[0].toUpper();
    // A bus name has at most 255 characters, and "<id>.desktop" must fit in
    // a file name: a long name is cut, and a hash of all of it keeps two
    // long names apart.
    const qsizetype room = kMaxAppIdLength - domain.size() - 1;
    if (element.size() > room && room > 9) {
        const QByteArray hash =
            QCryptographicHash::hash(CNativePath::ToNative(base), QCryptographicHash::Sha256)
                .toHex()
                .left(8);
        element = element.left(room - 9) + QLatin1Char('_') + QString::fromLatin1(hash);
    }
    return domain + QLatin1Char('.') + element;
}

bool CShellRegistration::IsValidAppId(const QString& appId)
{
    // A D-Bus well-known name whose elements also make an object path.
    // Anchored whole: "$" would also match before a final newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+")));
    return appId.size() <= kMaxAppIdLength && pattern.match(appId).hasMatch();
}

QString CShellRegistration::MimeTypeForDocType(const QString& docTypeId)
{
    QString subtype;
    for (QChar c : docTypeId.toLower()) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        subtype += allowed ? c : QLatin1Char('-');
    }
    return QStringLiteral("application/x-") + subtype;
}

bool CShellRegistration::OtherTypeClaims(const QString& extension, const QString& ourMimeType)
{
    QMimeDatabase db;
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("document") + extension);
    for (const QMimeType& type : types) {
        if (type.isValid() && !type.isDefault() && type.name() != ourMimeType &&
            !type.aliases().contains(ourMimeType))
            return true;
    }
    return false;
}

QList<QImage> CShellRegistration::LoadIconImages(const QString& fileName)
{
    QList<QImage> images;
    QImageReader reader(fileName);
    const int count = reader.imageCount();
    for (int i = 0; i < qMax(count, 1); ++i) {
        if (count > 1 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.isNull())
            break;
        images.append(image);
    }
    return images;
}

QString CShellRegistration::TemplatesDir()
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    QFile file(configHome + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QString home = QDir::homePath();
    QString result;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        static const QLatin1String key("XDG_TEMPLATES_DIR=");
        if (!line.startsWith(key))
            continue;
        QString value = line.mid(key.size());
        if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) ||
            !value.endsWith(QLatin1Char('"')))
            continue;
        value = value.mid(1, value.size() - 2);
        // The file is written for the shell: undo its backslash escapes.
        QString unescaped;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        if (unescaped.startsWith(QLatin1String("$HOME")))
            unescaped = home + unescaped.mid(5);
        else if (!unescaped.startsWith(QLatin1Char('/')))
            continue;
        result = QDir::cleanPath(unescaped);
    }
    // Pointing at the home folder itself is how the folder is switched off.
    if (result.isEmpty() || result == QDir::cleanPath(home))
        return QString();
    return result;
}

QString CShellRegistration::DesktopExecArgument(const QString& arg)
{
    // Tab, newline and return are given by the string escapes; no other
    // control character can be, nor bytes that are no UTF-8.
    if (arg.isEmpty() || !IsText(arg) || HasControlCharacters(arg, QStringLiteral("\t\n\r")))
        return QString();
    QString escaped = arg;
    escaped.replace(QLatin1String("%"), QLatin1String("%%"));
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_@%+,:./-]+")));
    if (plain.match(arg).hasMatch())
        return escaped;
    QString quoted = QStringLiteral("\"");
    for (QChar c : escaped) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString CShellRegistration::DBusExecArgument(const QString& arg)
{
    // The bus reads the value with the string escapes of desktop entries,
    // then splits it as a shell would: in single quotes everything is
    // literal, and a quote is closed, escaped and opened again.
    if (arg.isEmpty() || !IsText(arg) || HasControlCharacters(arg, QStringLiteral("\t\n\r")))
        return QString();
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_@%+=:,./-]+")));
    if (plain.match(arg).hasMatch())
        return arg;
    QString quoted = arg;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString CShellRegistration::ExecRefusal(const QString& programPath)
{
    if (!programPath.startsWith(QLatin1Char('/')))
        return QStringLiteral("it is not an absolute path");
    if (!IsText(programPath))
        return QStringLiteral("its bytes are no UTF-8, which a desktop entry cannot hold");
    if (HasControlCharacters(programPath, QStringLiteral("\t\n\r")))
        return QStringLiteral("it holds a control character, which a desktop entry cannot hold");
    if (programPath.contains(QLatin1Char('=')))
        return QStringLiteral("it holds '=', which a desktop entry's program may not");
    return QString();
}

QString CShellRegistration::DesktopExecLine(const QString& programPath)
{
    if (!ExecRefusal(programPath).isEmpty())
        return QString();
    // GLib looks for the program as written, before "%%" becomes "%", and
    // drops the whole entry when it is not there: env starts it instead.
    const QString program = DesktopExecArgument(programPath);
    const QString prefix = programPath.contains(QLatin1Char('%'))
                               ? QString::fromLatin1(kEnvProgram) + QLatin1Char(' ')
                               : QString();
    // The program opens the first file it is given, so one per start.
    return EscapeDesktopString(prefix + program) + QStringLiteral(" %f");
}

QString CShellRegistration::DBusExecLine(const QString& programPath)
{
    if (!ExecRefusal(programPath).isEmpty())
        return QString();
    return EscapeDesktopString(DBusExecArgument(programPath)) + QStringLiteral(" /dde");
}

QString CShellRegistration::DesktopEntryProgram(const QByteArray& entryText)
{
    // The Exec key of the first group, which must be [Desktop Entry];
    // comments and other keys (Exec[de] too) are passed over.
    QString exec;
    bool inGroup = false;
    bool found = false;
    for (const QByteArray& rawLine : entryText.split('\n')) {
        const QString line = QString::fromUtf8(rawLine);
        if (line.startsWith(QLatin1Char('['))) {
            if (inGroup || line.trimmed() != QLatin1String("[Desktop Entry]"))
                break;
            inGroup = true;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inGroup || line.startsWith(QLatin1Char('#')) || eq < 0 ||
            line.left(eq).trimmed() != QLatin1String("Exec"))
            continue;
        if (found)
            return QString(); // a key given twice: no valid entry
        found = true;
        exec = line.mid(eq + 1).trimmed();
    }
    if (!found)
        return QString();

    // String escapes first, then the Exec quoting: arguments apart by
    // spaces, in double quotes with \ before " ` $ and \.
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] != QLatin1Char('\\')) {
            value += exec[i];
            continue;
        }
        if (++i == exec.size())
            return QString();
        const char16_t c = exec[i].unicode();
        value += c == 's' ? u' ' : c == 'n' ? u'\n' : c == 't' ? u'\t' : c == 'r' ? u'\r' : c;
    }
    QStringList args;
    for (qsizetype i = 0; i < value.size();) {
        if (value[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        QString arg;
        if (value[i] == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i == value.size())
                    return QString(); // unclosed quote
                if (value[i] == QLatin1Char('"'))
                    break;
                if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
                    ++i;
                arg += value[i];
            }
            ++i;
        } else {
            while (i < value.size() && value[i] != QLatin1Char(' '))
                arg += value[i++];
        }
        args.append(arg);
    }
    // %% is a literal %; any other field code is no program.
    auto expand = [](const QString& arg) {
        QString out;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg[i] == QLatin1Char('%') && (++i == arg.size() || arg[i] != QLatin1Char('%')))
                return QString();
            out += arg[i];
        }
        return out;
    };
    if (args.isEmpty())
        return QString();
    QString program = expand(args[0]);
    // "env NAME=value program ...": the program is the one env starts.
    if (program == QLatin1String("env") || program == QLatin1String("/usr/bin/env")) {
        qsizetype next = 1;
        while (next < args.size() && args[next].contains(QLatin1Char('=')) &&
               !args[next].startsWith(QLatin1Char('/')))
            ++next;
        const QString started = next < args.size() ? expand(args[next]) : QString();
        if (!started.isEmpty())
            program = started;
    }
    // No file's name holds a NUL.
    if (program.isEmpty() || program.contains(QChar(0)))
        return QString();
    if (program.startsWith(QLatin1Char('/')))
        return program;
    // A bare name is found as the desktop finds it; a relative path is none.
    return program.contains(QLatin1Char('/')) ? QString() : QStandardPaths::findExecutable(program);
}

QString CShellRegistration::SystemEntryPath() const
{
    const QString ourProgram = QFileInfo(m_params.programPath).canonicalFilePath();
    if (ourProgram.isEmpty())
        return QString();
    const QString dataHome = QDir::cleanPath(DataHome());
    const QString name =
        QStringLiteral("/applications/") + m_params.appId + QStringLiteral(".desktop");
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        if (QDir::cleanPath(dir) == dataHome)
            continue;
        QFile file(dir + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The first one found is the one the desktop reads.
        const QString program = DesktopEntryProgram(file.read(1 << 20));
        if (!program.isEmpty() && QFileInfo(program).canonicalFilePath() == ourProgram)
            return file.fileName();
        return QString();
    }
    return QString();
}

QString CShellRegistration::MimeType() const
{
    return MimeTypeForDocType(m_params.docTypeId);
}

QString CShellRegistration::MimeIconName() const
{
    return MimeType().replace(QLatin1Char('/'), QLatin1Char('-'));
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
    return DataHome() + QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(size) + m_params.appId +
           QStringLiteral(".png");
}

QString CShellRegistration::DocIconPath(int size) const
{
    return DataHome() + QStringLiteral("/icons/hicolor/%1x%1/mimetypes/").arg(size) +
           MimeIconName() + QStringLiteral(".png");
}

QString CShellRegistration::TemplatePath() const
{
    const QString dir = TemplatesDir();
    if (dir.isEmpty())
        return QString();
    return dir + QLatin1Char('/') + m_params.docTypeName + m_params.extension;
}

QByteArray CShellRegistration::MimePackageText(bool withGlob) const
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(
        QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    xml.writeStartElement(QStringLiteral("mime-info"));
    xml.writeStartElement(QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), MimeType());
    xml.writeTextElement(QStringLiteral("comment"), m_params.docTypeName);
    xml.writeEmptyElement(QStringLiteral("icon"));
    xml.writeAttribute(QStringLiteral("name"), MimeIconName());
    if (withGlob) {
        xml.writeEmptyElement(QStringLiteral("glob"));
        xml.writeAttribute(QStringLiteral("pattern"), QLatin1Char('*') + m_params.extension);
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

QByteArray CShellRegistration::DesktopEntryText() const
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Version=1.4\n"
                                  "Type=Application\n");
    text += QStringLiteral("Name=") + EscapeDesktopString(m_params.appName) + QLatin1Char('\n');
    if (!m_params.comment.isEmpty())
        text +=
            QStringLiteral("Comment=") + EscapeDesktopString(m_params.comment) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + DesktopExecLine(m_params.programPath) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + m_params.appId + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    if (!m_params.categories.isEmpty())
        text += QStringLiteral("Categories=") + EscapeDesktopString(m_params.categories) +
                QLatin1Char('\n');
    if (!m_params.keywords.isEmpty())
        text += QStringLiteral("Keywords=") + EscapeDesktopString(m_params.keywords) +
                QLatin1Char('\n');
    text += QStringLiteral("MimeType=") + MimeType() + QStringLiteral(";\n");
    // A dock finds the entry of an X11 window by its class.
    if (!m_params.windowClass.isEmpty())
        text += QStringLiteral("StartupWMClass=") + EscapeDesktopString(m_params.windowClass) +
                QLatin1Char('\n');
    text += QStringLiteral("DBusActivatable=true\n");
    return text.toUtf8();
}

QByteArray CShellRegistration::DBusServiceText() const
{
    return (QStringLiteral("[D-BUS Service]\nName=") + m_params.appId + QStringLiteral("\nExec=") +
            DBusExecLine(m_params.programPath) + QLatin1Char('\n'))
        .toUtf8();
}

QString CShellRegistration::Refusal() const
{
    static const QRegularExpression extension(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.[A-Za-z0-9_+-]+")));
    if (!IsValidAppId(m_params.appId))
        return QStringLiteral("\"%1\" is no valid application id").arg(m_params.appId);
    if (m_params.appName.isEmpty() || m_params.docTypeId.isEmpty() ||
        m_params.docTypeName.isEmpty() || m_params.docTypeName.contains(QLatin1Char('/')) ||
        !extension.match(m_params.extension).hasMatch())
        return QStringLiteral("the document type is not fully named");
    const QString exec = ExecRefusal(m_params.programPath);
    if (!exec.isEmpty())
        return QStringLiteral("no Exec line can name the program (%1): %2")
            .arg(exec, CNativePath::Display(m_params.programPath));
    if (m_params.programPath.contains(QLatin1Char('%')) && ::access(kEnvProgram, X_OK) != 0)
        return QStringLiteral("the program's path holds '%', and %1 is missing to start it")
            .arg(QLatin1String(kEnvProgram));
    if (DataHome().isEmpty())
        return QStringLiteral("there is no data folder (XDG_DATA_HOME, HOME)");
    return QString();
}

QList<std::pair<QString, QByteArray>> CShellRegistration::IconFiles(const QList<QImage>& images,
                                                                    bool appIcon) const
{
    QList<std::pair<QString, QByteArray>> files;
    int largest = 0;
    for (const QImage& image : images)
        largest = qMax(largest, qMin(image.width(), image.height()));
    for (int size : IconSizes()) {
        // Scaling up only blurs; the smallest size is written in any case.
        if (size > largest && size != IconSizes().first())
            break;
        const QImage icon = SquareIcon(images, size);
        if (icon.isNull())
            break; // no picture given: nothing to write
        files.append({appIcon ? AppIconPath(size) : DocIconPath(size), PngBytes(icon)});
    }
    return files;
}

bool CShellRegistration::Register()
{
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
    if (systemEntry.isEmpty()) {
        batch.Add(MimePackagePath(), MimePackageText(m_bClaimedExtension));
        for (const auto& [path, png] :
             IconFiles(m_params.appIcons, true) + IconFiles(m_params.docIcons, false))
            batch.Add(path, png);
        batch.Add(DesktopEntryPath(), DesktopEntryText());
        batch.Add(DBusServicePath(), DBusServiceText());
    } else {
        RemoveStaleUserCopy(systemEntry);
    }

    // The empty new document, only where the extension is ours. Whatever
    // is at that name already, a link too, is the user's and left alone.
    const QString templatePath = TemplatePath();
    if (m_bClaimedExtension && !templatePath.isEmpty() && QFileInfo(templatePath).dir().exists()) {
        const QFileInfo info(templatePath);
        if (!info.exists() && !info.isSymLink())
            batch.Add(templatePath, QByteArray());
    }

    const bool mimeChanged = batch.Changes(MimePackagePath());
    const bool desktopChanged = batch.Changes(DesktopEntryPath());
    if (!batch.Commit())
        return false;

    if (!systemEntry.isEmpty())
        return true;
    // The databases are rebuilt once every file is in place.
    if (mimeChanged || !QFileInfo::exists(dataHome + QStringLiteral("/mime/mime.cache")))
        RunTool(QStringLiteral("update-mime-database"), {dataHome + QStringLiteral("/mime")});
    const QString applications = dataHome + QStringLiteral("/applications");
    if (desktopChanged || !QFileInfo::exists(applications + QStringLiteral("/mimeinfo.cache")))
        RunTool(QStringLiteral("update-desktop-database"), {applications});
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
    const QString program = DesktopEntryProgram(text);
    // Ours (it claims our type) and naming a program that is gone, such as
    // a build folder from before the package was installed.
    if (program.isEmpty() || QFileInfo::exists(program) ||
        !text.contains((QStringLiteral("MimeType=") + MimeType() + QLatin1Char(';')).toUtf8()))
        return;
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
    if (!IsValidAppId(m_params.appId) || dataHome.isEmpty()) {
        // Nothing can be named to remove; say where it would have been.
        m_leftBehind.append(dataHome.isEmpty() ? m_params.appId : dataHome);
        return false;
    }
    // Every file that exists and does not go is named to the user.
    auto remove = [this](const QString& path) {
        if (!RemoveFile(path))
            m_leftBehind.append(path);
    };

    const QString mimePath = MimePackagePath();
    if (QFileInfo::exists(mimePath)) {
        remove(mimePath);
        // Rebuilding the database gives any other claim on the extension back.
        RunTool(QStringLiteral("update-mime-database"), {dataHome + QStringLiteral("/mime")});
    }

    const QString desktopPath = DesktopEntryPath();
    if (QFileInfo::exists(desktopPath)) {
        remove(desktopPath);
        RunTool(QStringLiteral("update-desktop-database"),
                {dataHome + QStringLiteral("/applications")});
        RemoveEmptyParents(desktopPath, dataHome);
    }

    remove(DBusServicePath());
    RemoveEmptyParents(DBusServicePath(), dataHome);

    // Icons of every size folder, including sizes an older version wrote.
    QDir hicolor(dataHome + QStringLiteral("/icons/hicolor"));
    const QStringList sizeDirs = hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& sizeDir : sizeDirs) {
        const QStringList icons{hicolor.filePath(sizeDir + QStringLiteral("/apps/") +
                                                 m_params.appId + QStringLiteral(".png")),
                                hicolor.filePath(sizeDir + QStringLiteral("/mimetypes/") +
                                                 MimeIconName() + QStringLiteral(".png"))};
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
        if (info.isFile() && !info.isSymLink() && info.size() == 0)
            remove(templatePath);
    }
    return m_leftBehind.isEmpty();
}
