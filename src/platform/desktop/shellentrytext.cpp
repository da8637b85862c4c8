#include "platform/desktop/shellentrytext.h"

#include "platform/desktop/nativepath.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QXmlStreamWriter>

#include <climits>

namespace {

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

} // namespace

QString CShellEntryText::EscapeDesktopString(const QString& text)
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

QString CShellEntryText::AppIdForExecutable(const QString& domain, const QString& programPath)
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

bool CShellEntryText::IsValidAppId(const QString& appId)
{
    // A D-Bus well-known name whose elements also make an object path.
    // Anchored whole: "$" would also match before a final newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+")));
    return appId.size() <= kMaxAppIdLength && pattern.match(appId).hasMatch();
}

QString CShellEntryText::MimeTypeForDocType(const QString& docTypeId)
{
    QString subtype;
    for (QChar c : docTypeId.toLower()) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        subtype += allowed ? c : QLatin1Char('-');
    }
    return QStringLiteral("application/x-") + subtype;
}

QString CShellEntryText::MimeIconName(const QString& mimeType)
{
    return QString(mimeType).replace(QLatin1Char('/'), QLatin1Char('-'));
}

QString CShellEntryText::DesktopExecArgument(const QString& arg)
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

QString CShellEntryText::DBusExecArgument(const QString& arg)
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

QString CShellEntryText::ExecRefusal(const QString& programPath)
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

QString CShellEntryText::DesktopExecLine(const QString& programPath)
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

QString CShellEntryText::DBusExecLine(const QString& programPath)
{
    if (!ExecRefusal(programPath).isEmpty())
        return QString();
    return EscapeDesktopString(DBusExecArgument(programPath)) + QStringLiteral(" /dde");
}

QString CShellEntryText::DesktopEntryProgram(const QByteArray& entryText)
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

QByteArray CShellEntryText::MimePackage(const CShellTypeNames& names, bool withGlob)
{
    const QString mimeType = MimeTypeForDocType(names.docTypeId);
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(
        QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    xml.writeStartElement(QStringLiteral("mime-info"));
    xml.writeStartElement(QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), mimeType);
    xml.writeTextElement(QStringLiteral("comment"), names.docTypeName);
    xml.writeEmptyElement(QStringLiteral("icon"));
    xml.writeAttribute(QStringLiteral("name"), MimeIconName(mimeType));
    if (withGlob) {
        xml.writeEmptyElement(QStringLiteral("glob"));
        xml.writeAttribute(QStringLiteral("pattern"), QLatin1Char('*') + names.extension);
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

QByteArray CShellEntryText::DesktopEntry(const CShellTypeNames& names)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Version=1.4\n"
                                  "Type=Application\n");
    text += QStringLiteral("Name=") + EscapeDesktopString(names.appName) + QLatin1Char('\n');
    if (!names.comment.isEmpty())
        text += QStringLiteral("Comment=") + EscapeDesktopString(names.comment) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + DesktopExecLine(names.programPath) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + names.appId + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    if (!names.categories.isEmpty())
        text += QStringLiteral("Categories=") + EscapeDesktopString(names.categories) +
                QLatin1Char('\n');
    if (!names.keywords.isEmpty())
        text +=
            QStringLiteral("Keywords=") + EscapeDesktopString(names.keywords) + QLatin1Char('\n');
    text +=
        QStringLiteral("MimeType=") + MimeTypeForDocType(names.docTypeId) + QStringLiteral(";\n");
    // A dock finds the entry of an X11 window by its class.
    if (!names.windowClass.isEmpty())
        text += QStringLiteral("StartupWMClass=") + EscapeDesktopString(names.windowClass) +
                QLatin1Char('\n');
    text += QStringLiteral("DBusActivatable=true\n");
    return text.toUtf8();
}

QByteArray CShellEntryText::DBusService(const CShellTypeNames& names)
{
    return (QStringLiteral("[D-BUS Service]\nName=") + names.appId + QStringLiteral("\nExec=") +
            DBusExecLine(names.programPath) + QLatin1Char('\n'))
        .toUtf8();
}
