/*
 * Converts file names between the bytes the system uses and QStrings, and asks the system about
 * files under such names. FromNative and ToNative are the two directions: what SequenceLength
 * accepts becomes text, and each byte it refuses becomes one lone surrogate that ToNative turns
 * back into that byte. The file queries encode their argument with ToNative first, and paths the
 * system hands back come in through FromNative. Nothing is cached, so each query reports the file
 * system as it is at that moment.
 */
#include "platform/desktop/nativepath.h"
#include "platform/desktop/desktoplog.h"

#include <QCoreApplication>
#include <QDir>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes below 0x80 are well-formed by themselves, so only 0x80 to 0xFF are ever kept, each as
// 0xDC00 plus the byte: 0xE9 becomes U+DCE9.
constexpr char16_t kRawFirst = 0xDC80;
constexpr char16_t kRawLast = 0xDCFF;

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at data[i] (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0.
int SequenceLength(const unsigned char* data, qsizetype size, qsizetype i)
{
    const unsigned char c = data[i];
    if (c < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    // C0 and C1 are left out since they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // E0 80 80 would be overlong, and ED B2 80 would decode to U+DC80, which ToNative would
        // take for the single kept byte 0x80. Both are refused, so their bytes are kept one by
        // one.
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length test has to come first: it stops a sequence cut off at the end from being read
    // past the data.
    if (i + length > size || data[i + 1] < low || data[i + 1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (!IsContinuation(data[i + k]))
            return 0;
    }
    return length;
}

// Expects no surrogate in cp; ToNative sorts those out before calling. U+00E9 gives C3 A9.
void AppendUtf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool Stat(const QString& name, struct stat& st, bool followLinks)
{
    const QByteArray native = CNativePath::ToNative(name);
    if (native.isEmpty())
        return false;
    return (followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) == 0;
}

} // namespace

QString CNativePath::FromNative(const QByteArray& bytes)
{
    // Decoded here rather than by QString::fromUtf8, which also drops a
    // leading byte-order mark: that too would name another file.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    QString name;
    name.reserve(size);
    for (qsizetype i = 0; i < size;) {
        const int length = SequenceLength(data, size, i);
        if (length == 0) {
            // Only one byte is consumed, so decoding resumes at the very next one: E2 82 41 gives
            // U+DCE2, U+DC82 and then a plain "A".
            name += QChar(char16_t(0xDC00 + data[i++]));
            continue;
        }
        // The mask strips the length bits from the lead byte. For E2 82 AC it is 0x0F, leaving 2;
        // the two following bytes then add six bits each, giving U+20AC.
        char32_t cp = length == 1 ? data[i] : data[i] & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) | (data[i + k] & 0x3F);
        i += length;
        if (QChar::requiresSurrogates(cp)) {
            name += QChar(QChar::highSurrogate(cp));
            name += QChar(QChar::lowSurrogate(cp));
        } else {
            name += QChar(char16_t(cp));
        }
    }
    return name;
}

QByteArray CNativePath::ToNative(const QString& name)
{
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c == 0)
            return QByteArray();
        // Pairs are tested before kept bytes because a low half can look like one: U+1F480 is D83D
        // DC80.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            AppendUtf8(out, QChar::surrogateToUcs4(c, name[++i].unicode()));
        } else if (c >= kRawFirst && c <= kRawLast) {
            out += char(c - 0xDC00);
        } else if (QChar::isSurrogate(c)) {
            return QByteArray();
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

bool CNativePath::HasRawBytes(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // The low half of a pair (U+10000 up) may fall in the kept bytes'
        // range too; it is a character, not a byte.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (c >= kRawFirst && c <= kRawLast)
            return true;
    }
    return false;
}

QString CNativePath::Display(const QString& name)
{
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c.isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

// Cleaning works on the text alone: ".." removes the part before it even if that is a link, so the
// result can differ from Canonical's.
QString CNativePath::Absolute(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(name);
    // Qt's own idea of the working folder is decoded lossily.
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) {
        qCWarning(lcDesktop)
            << "cannot read the working folder; relative names start in Qt's idea of it";
        return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + name);
    }
    return QDir::cleanPath(FromNative(QByteArray(buffer)) + QLatin1Char('/') + name);
}

QString CNativePath::Canonical(const QString& name)
{
    const QByteArray native = ToNative(name);
    if (native.isEmpty())
        return QString();
    // Given null, realpath allocates the result, which must be freed here once FromNative has
    // decoded it.
    char* resolved = ::realpath(native.constData(), nullptr);
    if (!resolved)
        return QString();
    const QString result = FromNative(QByteArray(resolved));
    std::free(resolved);
    return result;
}

bool CNativePath::IsSymLink(const QString& name)
{
    struct stat st
    {
    };
    // Not following links means a link whose target is gone still counts; Exists, which follows
    // them, says false for it.
    return Stat(name, st, false) && S_ISLNK(st.st_mode);
}

bool CNativePath::IsFile(const QString& name)
{
    struct stat st
    {
    };
    return Stat(name, st, true) && S_ISREG(st.st_mode);
}

bool CNativePath::IsDir(const QString& name)
{
    struct stat st
    {
    };
    return Stat(name, st, true) && S_ISDIR(st.st_mode);
}

bool CNativePath::Exists(const QString& name)
{
    struct stat st
    {
    };
    return Stat(name, st, true);
}

QString CNativePath::ProgramPath()
{
    // Qt's applicationFilePath() decodes the kernel's name lossily.
    QByteArray buffer(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), size_t(buffer.size()));
    // readlink cuts a long path silently, so a result that fills the buffer may be incomplete and
    // is not used.
    if (length > 0 && length < buffer.size())
        return FromNative(buffer.left(length));
    qCWarning(lcDesktop) << "cannot read /proc/self/exe; the program's path comes from Qt";
    return QCoreApplication::applicationFilePath();
}
