// The settings file and the recent-file list, written and read again. The
// first byte chooses: odd, the rest is a settings file as a user or another
// version may leave it; even, the rest is paths (one a line) to remember.

#include "fuzzinput.h"

#include "platform/desktop/recentfilelist.h"
#include "platform/desktop/settingsstore.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const QString kOrganisation = QStringLiteral("Fuzz Organisation");
const QString kApp = QStringLiteral("Zelvi");
const QString kSection = QStringLiteral("Recent File List");
int s_copies = 0;

// A home of its own, in memory where the system has a tmpfs: every input
// writes the file.
const QString& ConfigHome()
{
    static const QString shm = QStringLiteral("/dev/shm");
    static QTemporaryDir dir(QFileInfo(shm).isWritable()
                                 ? shm + QStringLiteral("/zelvi-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/zelvi-fuzz-XXXXXX"));
    static const QString path = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        return dir.path();
    }();
    return path;
}

QString ConfFile()
{
    return ConfigHome() + QLatin1Char('/') + kOrganisation + QStringLiteral("/Zelvi.conf");
}

struct Opened
{
    CSettingsStore store;
    CRecentFileList list{kSection, QStringLiteral("File%d"), 5};
    Opened()
    {
        store.SetApplicationName(kApp);
        store.SetRegistryKey(kOrganisation);
        list.ReadList(store);
    }
};

// Every value outside the list's section that QSettings can find. (It lists
// keys of a section such as "[/a]" that no lookup reaches, and writes them
// back in a form a lookup does reach.) Read from a copy: QSettings remembers what it parsed of a
// file name for the whole process.
QMap<QString, QVariant> Others()
{
    QMap<QString, QVariant> values;
    const QString copy = ConfigHome() + QStringLiteral("/copy-") + QString::number(++s_copies) +
                         QStringLiteral(".conf");
    QFile::remove(copy);
    QFile::copy(ConfFile(), copy);
    QSettings settings(copy, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        if (value.isValid() && !key.startsWith(kSection + QLatin1Char('/')))
            values.insert(key, value);
    }
    QFile::remove(copy);
    return values;
}

void CheckFile(const QByteArray& bytes)
{
    {
        QFile file(ConfFile());
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QStringList first;
    QMap<QString, QVariant> others;
    {
        Opened opened;
        first = opened.list.Names();
        // A file the store cannot read is kept aside whole, and the settings
        // start afresh.
        const QString kept = ConfFile() + QStringLiteral(".damaged");
        if (QFileInfo::exists(kept)) {
            QFile file(kept);
            FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == bytes);
            FUZZ_CHECK(first.isEmpty() && opened.store.IsUsable());
            file.remove();
        }
        others = opened.store.IsUsable() ? Others() : others;
        // A file the store could not write so that it reads back is left
        // exactly as it was.
        if (!opened.list.WriteList(opened.store)) {
            QFile file(ConfFile());
            FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == bytes);
            return;
        }
        FUZZ_CHECK(opened.store.IsUsable());
    }
    // What was read comes back as it was, and the rest of the file too.
    Opened again;
    FUZZ_CHECK(again.list.Names() == first);
    const QMap<QString, QVariant> now = Others();
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        FUZZ_CHECK(now.value(it.key()) == it.value());
}

void CheckPaths(const QStringList& paths)
{
    QFile::remove(ConfFile());
    QStringList kept;
    {
        Opened opened;
        for (const QString& path : paths)
            opened.list.Add(path);
        kept = opened.list.Names();
        FUZZ_CHECK(opened.list.WriteList(opened.store));
    }
    Opened again;
    FUZZ_CHECK(again.list.Names() == kept);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::EnsureApplication();
    QDir().mkpath(ConfigHome() + QLatin1Char('/') + kOrganisation);
    const QByteArray rest = fuzz::Bytes(data + 1, size - 1);
    if (data[0] & 1)
        CheckFile(rest);
    else
        CheckPaths(fuzz::Split(rest, '\n'));
    return 0;
}
