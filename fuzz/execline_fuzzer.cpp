// The Exec lines of the desktop entry and of the D-Bus service, read back as
// the desktop and the bus read them, by readers written apart from the
// writer: the program they start must be exactly the program registered,
// or registration must refuse the path.

#include "fuzzinput.h"

#include "platform/desktop/nativepath.h"
#include "platform/desktop/shellentrytext.h"

#include <optional>

namespace {

// The value of key in the text's first group, as written (no unescaping).
std::optional<QString> RawValue(const QString& text, const QString& group, const QString& key)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines[0] != QLatin1Char('[') + group + QLatin1Char(']'))
        return std::nullopt;
    std::optional<QString> found;
    for (int i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1Char('[')))
            break;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.left(eq).trimmed() != key)
            continue;
        if (found)
            return std::nullopt; // a key given twice is no valid file
        // Blanks around '=' are no part of the value.
        QString value = line.mid(eq + 1);
        while (value.startsWith(QLatin1Char(' ')))
            value.remove(0, 1);
        found = value;
    }
    return found;
}

// Desktop Entry string values: \s \n \t \r \\, nothing else after '\'.
std::optional<QString> UnescapeString(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\')) {
            out += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The Exec rules of desktop entries: arguments separated by
// spaces; an argument with a reserved character in double quotes, inside
// which only " ` $ \ are escaped; %% is a literal %, other % are field codes.
std::optional<QStringList> SplitDesktopExec(const QString& exec)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList args;
    qsizetype i = 0;
    while (i < exec.size()) {
        if (exec[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        QString arg;
        if (exec[i] == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i == exec.size())
                    return std::nullopt;
                if (exec[i] == QLatin1Char('"'))
                    break;
                if (exec[i] == QLatin1Char('\\')) {
                    if (++i == exec.size() || !QStringLiteral("\"`$\\").contains(exec[i]))
                        return std::nullopt;
                }
                arg += exec[i];
            }
            ++i;
            if (i < exec.size() && exec[i] != QLatin1Char(' '))
                return std::nullopt;
        } else {
            while (i < exec.size() && exec[i] != QLatin1Char(' ')) {
                if (reserved.contains(exec[i]))
                    return std::nullopt;
                arg += exec[i++];
            }
        }
        args.append(arg);
    }
    return args;
}

// %% to % in a program name; any other field code has no place there.
std::optional<QString> ExpandProgram(const QString& arg)
{
    QString out;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == QLatin1Char('%')) {
            if (++i == arg.size() || arg[i] != QLatin1Char('%'))
                return std::nullopt;
        }
        out += arg[i];
    }
    return out;
}

// The bus splits Exec (after the string escapes) as a POSIX shell would, without expansions: blanks
// separate, '...' is literal, "..." takes \ before " \ $ ` and newline, a
// bare \ takes the next character, and # at a word's start comments.
std::optional<QStringList> SplitShell(const QString& line)
{
    QStringList args;
    QString current;
    bool inWord = false;
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (blank(c)) {
            if (inWord)
                args.append(current);
            current.clear();
            inWord = false;
        } else if (c == u'#' && !inWord) {
            while (i < line.size() && line[i] != u'\n')
                ++i;
        } else if (c == u'\'') {
            const qsizetype end = line.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                return std::nullopt;
            current += line.mid(i + 1, end - i - 1);
            i = end;
            inWord = true;
        } else if (c == u'"') {
            for (++i;; ++i) {
                if (i == line.size())
                    return std::nullopt;
                if (line[i] == u'"')
                    break;
                if (line[i] == u'\\' && i + 1 < line.size() &&
                    QStringLiteral("\"\\$`\n").contains(line[i + 1])) {
                    if (line[++i] == u'\n')
                        continue;
                }
                current += line[i];
            }
            inWord = true;
        } else if (c == u'\\') {
            if (++i == line.size())
                return std::nullopt;
            if (line[i] != u'\n') {
                current += line[i];
                inWord = true;
            }
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord)
        args.append(current);
    return args;
}

CShellTypeNames NamesFor(const QString& programPath)
{
    CShellTypeNames names;
    names.appId = QStringLiteral("io.github.zelvi.Zelvi");
    names.appName = QStringLiteral("Zelvi");
    names.programPath = programPath;
    names.docTypeId = QStringLiteral("Zelvi.Document");
    names.docTypeName = QStringLiteral("Zelvi Document");
    names.extension = QStringLiteral(".zlv");
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As the program names itself: the kernel's bytes, kept where they are
    // no UTF-8.
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString path = CNativePath::FromNative(bytes);
    if (!bytes.contains('\0'))
        FUZZ_CHECK(CNativePath::ToNative(path) == bytes);
    // Registration refuses a path that either Exec line cannot carry, and
    // then writes neither line.
    if (!CShellEntryText::ExecRefusal(path).isEmpty()) {
        FUZZ_CHECK(CShellEntryText::DesktopExecLine(path).isEmpty());
        FUZZ_CHECK(CShellEntryText::DBusExecLine(path).isEmpty());
        return 0;
    }
    const CShellTypeNames names = NamesFor(path);

    const QString desktop = QString::fromUtf8(CShellEntryText::DesktopEntry(names));
    const std::optional<QString> raw =
        RawValue(desktop, QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
    FUZZ_CHECK(raw.has_value());
    const std::optional<QString> exec = UnescapeString(*raw);
    FUZZ_CHECK(exec.has_value());
    std::optional<QStringList> args = SplitDesktopExec(*exec);
    FUZZ_CHECK(args && !args->isEmpty());
    // GLib looks for the program before "%%" becomes "%": such a path is
    // started through env, and only such a one.
    if (args->at(0) == QLatin1String("/usr/bin/env")) {
        FUZZ_CHECK(path.contains(QLatin1Char('%')));
        args->removeFirst();
    }
    FUZZ_CHECK(args->size() == 2 && args->at(1) == QLatin1String("%f"));
    FUZZ_CHECK(ExpandProgram(args->at(0)) == path);
    // The program's own reader, which tells whether an entry starts it,
    // finds it in what it writes.
    FUZZ_CHECK(CShellEntryText::DesktopEntryProgram(CShellEntryText::DesktopEntry(names)) == path);

    const QString service = QString::fromUtf8(CShellEntryText::DBusService(names));
    const std::optional<QString> line =
        RawValue(service, QStringLiteral("D-BUS Service"), QStringLiteral("Exec"));
    FUZZ_CHECK(line.has_value());
    // The bus reads the value with the string escapes first, as dbus-daemon
    // does, then splits it.
    const std::optional<QString> unescaped = UnescapeString(*line);
    FUZZ_CHECK(unescaped.has_value());
    const std::optional<QStringList> argv = SplitShell(*unescaped);
    FUZZ_CHECK(argv && *argv == QStringList({path, QStringLiteral("/dde")}));
    return 0;
}
