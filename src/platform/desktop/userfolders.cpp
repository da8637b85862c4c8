/*
 * Works out the home, configuration and data folders from the environment, with the password
 * database as fallback, creates missing folders with fixed modes, and reads the templates folder
 * from the user's settings. Nothing is cached: each query reads the environment again, so the
 * changes Settle makes show up in every later call. Settle therefore belongs before the other
 * calls, above all before TemplatesDir, which asks Qt for its paths instead of using ConfigHome.
 * An empty string stands for a folder that cannot be determined.
 */
#include "platform/desktop/userfolders.h"
#include "platform/desktop/desktoplog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The base folders hold what is private to the user.
constexpr mode_t kBaseFolderMode = 0700;
constexpr mode_t kFolderMode = 0755;

// Looks up the real user id, not the effective one. The entry lives in storage that later password
// lookups may overwrite, so the path is copied into a QString at once. Empty when there is no
// entry or its folder is not absolute.
QString PasswordHome()
{
    const struct passwd* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/')
        return QString();
    return QDir::cleanPath(QFile::decodeName(entry->pw_dir));
}

// An XDG variable counts only when it holds an absolute path.
QString AbsoluteVariable(const char* name)
{
    const QByteArray value = qgetenv(name);
    return value.startsWith('/') ? QDir::cleanPath(QFile::decodeName(value)) : QString();
}

// The slash added before the prefix test keeps the match to whole path components: "/home/u" is
// above "/home/u/.config", but "/home/u/.con" is not. An empty base matches nothing.
bool IsAtOrAbove(const QString& folder, const QString& base)
{
    return !base.isEmpty() && (folder == base || folder == QStringLiteral("/") ||
                               base.startsWith(folder + QLatin1Char('/')));
}

QString ErrorText(const QString& what, int error)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

void CUserFolders::Settle()
{
    // HOME comes first because the fallbacks named in the warnings below are built from it.
    if (qgetenv("HOME").isEmpty()) {
        const QString home = PasswordHome();
        if (home.isEmpty()) {
            qCWarning(lcDesktop, "HOME is not set and the password database names no home "
                                 "folder: nothing is written below one");
        } else {
            qputenv("HOME", QFile::encodeName(home));
            qCWarning(lcDesktop,
                      "HOME is not set: the home folder is %s, from the password "
                      "database",
                      qUtf8Printable(home));
        }
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QByteArray value = qgetenv(name);
        if (value.isEmpty() || value.startsWith('/'))
            continue;
        // Once the variable is gone, ConfigHome or DataHome in the warning yields the folder that
        // will really be used. value is a copy and still holds the old text.
        qunsetenv(name);
        qCWarning(
            lcDesktop, "%s=%s is not an absolute path and is ignored: %s is used instead", name,
            value.constData(),
            qUtf8Printable(std::strcmp(name, "XDG_CONFIG_HOME") == 0 ? ConfigHome() : DataHome()));
    }
    const QString home = Home();
    struct stat st;
    if (!home.isEmpty() && ::stat(QFile::encodeName(home).constData(), &st) != 0)
        qCWarning(lcDesktop,
                  "the home folder %s does not exist; it is not made, and nothing "
                  "is stored below it",
                  qUtf8Printable(home));
}

QString CUserFolders::Home()
{
    const QString home = AbsoluteVariable("HOME");
    // A relative HOME is passed over just like an empty one.
    return home.isEmpty() ? PasswordHome() : home;
}

QString CUserFolders::ConfigHome()
{
    const QString config = AbsoluteVariable("XDG_CONFIG_HOME");
    if (!config.isEmpty())
        return config;
    const QString home = Home();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
}

QString CUserFolders::DataHome()
{
    const QString data = AbsoluteVariable("XDG_DATA_HOME");
    if (!data.isEmpty())
        return data;
    const QString home = Home();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.local/share");
}

bool CUserFolders::MakeFolders(const QString& folder, QString* pError)
{
    const QString target = QDir::cleanPath(folder);
    if (!target.startsWith(QLatin1Char('/'))) {
        if (pError)
            *pError = target + QStringLiteral(": not an absolute path");
        return false;
    }
    // The missing folders, from the top down.
    QStringList missing;
    // Climbs until a path exists: with only "/a" present, "/a/b/c" leaves "/a/b" and "/a/b/c" in
    // the list. The root ends the loop without being tested.
    for (QString at = target; at != QStringLiteral("/");) {
        struct stat st;
        if (::stat(QFile::encodeName(at).constData(), &st) == 0)
            break;
        missing.prepend(at);
        const qsizetype slash = at.lastIndexOf(QLatin1Char('/'));
        at = slash <= 0 ? QStringLiteral("/") : at.left(slash);
    }
    const QString home = Home();
    const QString bases[] = {ConfigHome(), DataHome()};
    // A separate pass over the whole list, so that a refusal comes before the first mkdir and
    // leaves no partial tree.
    for (const QString& at : missing) {
        if (IsAtOrAbove(at, home)) {
            if (pError)
                *pError = QStringLiteral("the home folder %1 does not exist").arg(home);
            return false;
        }
    }
    for (const QString& at : missing) {
        // With the default folders and no ~/.config yet, a request for ~/.config/app/x makes
        // .config 0700, then app and x 0755.
        const bool base = IsAtOrAbove(at, bases[0]) || IsAtOrAbove(at, bases[1]);
        const mode_t mode = base ? kBaseFolderMode : kFolderMode;
        const QByteArray native = QFile::encodeName(at);
        // mkdir can only take bits away (the umask); chmod gives the rest.
        if (::mkdir(native.constData(), mode) != 0) {
            // Made by someone else meanwhile: theirs, as it is.
            struct stat st;
            if (errno == EEXIST && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            if (pError)
                *pError = ErrorText(at, errno);
            return false;
        }
        if (::chmod(native.constData(), mode) != 0) {
            if (pError)
                *pError = ErrorText(at, errno);
            return false;
        }
    }
    return true;
}

QString CUserFolders::TemplatesDir()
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
        // A lone quote mark both starts and ends with a quote, hence the length test.
        QString value = line.mid(key.size());
        if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) ||
            !value.endsWith(QLatin1Char('"')))
            continue;
        value = value.mid(1, value.size() - 2);
        // The file is written for the shell: undo its backslash escapes.
        QString unescaped;
        // The character after a backslash is taken literally; a backslash at the very end stays.
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        // Five is the length of "$HOME", so "$HOME/Templates" keeps "/Templates" after the home
        // folder. Other relative values are skipped.
        if (unescaped.startsWith(QLatin1String("$HOME")))
            unescaped = home + unescaped.mid(5);
        else if (!unescaped.startsWith(QLatin1Char('/')))
            continue;
        // No break here: as in a shell, the last usable line wins.
        result = QDir::cleanPath(unescaped);
    }
    // Pointing at the home folder itself is how the folder is switched off.
    if (result.isEmpty() || result == QDir::cleanPath(home))
        return QString();
    return result;
}
