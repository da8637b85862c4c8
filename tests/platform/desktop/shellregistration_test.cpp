/*
 * Checks that registering the program with a Linux desktop writes the right files, repairs stale
 * databases, undoes a run that fails half-way, and is taken back cleanly by unregistering. Most
 * registration tests prepare a temporary home, run the operation in a child copy of this same test
 * binary, and then read the resulting files in the parent. Both sides build their parameters from
 * the same helper, so the paths the parent asks for are the ones the child wrote. The failure
 * tests register or unregister in the parent instead, because they need the log lines or the
 * object's list of leftovers. Further tests cover the text rules without registering: application
 * ids, quoting of Exec lines, parsing of desktop entries and the templates folder. The last group
 * starts real scripts through gio and a private D-Bus session to prove that the quoting survives
 * the real parsers.
 */
#include "platform/desktop/desktoptools.h"
#include "platform/desktop/nativepath.h"
#include "platform/desktop/shellentrytext.h"
#include "platform/desktop/shellicons.h"
#include "platform/desktop/shellregistration.h"
#include "platform/desktop/userfolders.h"
#include "support/logcapture.h"
#include "support/tempenvironment.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

// Must stay equal to what AppIdForExecutable gives for the domain io.github.zelvi and an
// executable named zelvi; a names test below compares the two.
const QString kAppId = QStringLiteral("io.github.zelvi.Zelvi");
// The space in the folder name forces quoting, so the expected entries show double quotes in the
// desktop entry and single quotes in the D-Bus service. No test creates a file at this path.
const QString kProgram = QStringLiteral("/opt/Zelvi Test/bin/zelvi");

// Used by the child to register and by the parent to work out paths and expected texts. A change
// here has to be followed in the literal file contents that the tests compare against.
CShellRegistration::Params TestParams()
{
    CShellRegistration::Params params;
    params.appId = kAppId;
    params.appName = QStringLiteral("Zelvi");
    params.programPath = kProgram;
    params.docTypeId = QStringLiteral("Zelvi.Document");
    params.docTypeName = QStringLiteral("Zelvi Document");
    params.extension = QStringLiteral(".zlv");
    // The two pictures differ in colour as well as size, so a test can tell from one pixel which
    // of them an installed icon was made from.
    QImage big(128, 128, QImage::Format_ARGB32);
    big.fill(Qt::yellow);
    QImage small(32, 32, QImage::Format_ARGB32);
    small.fill(Qt::blue);
    // The program gets pictures of 32 and 128 pixels, the document type just the 32 pixel one.
    // That is why program icons are expected up to 128 and document icons up to 32.
    params.appIcons = {small, big};
    params.docIcons = {small};
    return params;
}

// A file that cannot be opened reads as empty. A comparison with expected text then fails as it
// should, but a check that something is absent also passes when the file is missing.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders and replaces earlier content. A failed ASSERT here leaves just
// this helper, not the test that called it; the caller carries on with the failure recorded.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Registration asks QMimeDatabase, which a process loads once and re-reads
// only now and then; each step therefore runs in a fresh child process.
bool RunInChild(const char* operation, const TempEnvironment& env)
{
    QProcess child;
    // The child is this same executable, narrowed by the filter to one test. That test carries the
    // DISABLED_ prefix so that ordinary runs pass it by, hence the extra flag to run it.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=ShellRegistrationChild.DISABLED_Run")});
    // Starts from the full system environment so that PATH and the like still work, then points
    // the home, config and data folders at the temporary ones. The operation travels in a variable
    // because the arguments belong to gtest.
    QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
    childEnv.insert(QStringLiteral("HOME"), env.Home());
    childEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), env.ConfigHome());
    childEnv.insert(QStringLiteral("XDG_DATA_HOME"), env.DataHome());
    childEnv.insert(QStringLiteral("ZELVI_TEST_REGISTRATION"), QString::fromUtf8(operation));
    childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(childEnv);
    // Merged, so that a single readAll below returns both gtest's report on standard output and
    // any warnings on standard error.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start();
    // Also false when the child could not be started. After the kill, the second wait collects the
    // process before the QProcess object is destroyed.
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    // Both conditions are needed, since the exit code has no meaning after a crash. A failed
    // expectation in the child makes gtest exit with a nonzero code, which is how it reaches the
    // parent.
    const bool ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << child.readAll().constData();
    return ok;
}

// The child's side: register or unregister in the environment it was given.
TEST(ShellRegistrationChild, DISABLED_Run)
{
    const QByteArray operation = qgetenv("ZELVI_TEST_REGISTRATION");
    // Without the variable nothing is registered, so running the disabled tests by hand does not
    // touch the real home folder.
    if (operation.isEmpty())
        GTEST_SKIP() << "only run by the registration tests";
    CShellRegistration registration(TestParams());
    if (operation == "register") {
        EXPECT_TRUE(registration.Register());
    } else if (operation == "register-no-claim") {
        EXPECT_TRUE(registration.Register());
        // The registration as a whole succeeds even when the extension belongs to another type;
        // ClaimedExtension is where the difference shows.
        EXPECT_FALSE(registration.ClaimedExtension());
    } else if (operation == "unregister") {
        EXPECT_TRUE(registration.Unregister());
    } else {
        // A misspelt operation fails loudly here instead of passing as a child that did nothing.
        FAIL() << operation.constData();
    }
    // The databases are rebuilt meanwhile; the parent reads them next.
    EXPECT_TRUE(CDesktopTools::Shared().Finish(60000));
}

// Gives each test its own temporary home, since gtest builds a new fixture object per test. Tests
// that need a templates folder or a competing file type call the matching helper before they
// register.
class ShellRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running. The tool is needed because the tests
        // read the databases it generates, not just the package files that go into them.
        if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
            GTEST_SKIP() << "update-mime-database is not installed";
    }
    void ConfigureTemplates()
    {
        // The accented folder name checks that the file is read as UTF-8, and $HOME that it is
        // expanded. Call this before asking for TemplatePath, which depends on this setting.
        WriteAll(m_env.ConfigHome() + QStringLiteral("/user-dirs.dirs"),
                 "# written by xdg-user-dirs-update\nXDG_TEMPLATES_DIR=\"$HOME/Modèles\"\n");
        QDir().mkpath(m_env.Home() + QStringLiteral("/Modèles"));
    }
    void InstallOtherType()
    {
        // Gives *.zlv to a foreign type before our registration runs. The database has to be
        // rebuilt here as well, because a package file alone does not change what a mime lookup
        // answers.
        WriteAll(m_env.DataHome() + QStringLiteral("/mime/packages/other.xml"),
                 "<?xml version=\"1.0\"?>\n"
                 "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                 "  <mime-type type=\"application/x-other-zlv\">\n"
                 "    <comment>Other</comment><glob pattern=\"*.zlv\"/>\n"
                 "  </mime-type>\n"
                 "</mime-info>\n");
        QProcess tool;
        tool.start(QStringLiteral("update-mime-database"),
                   {m_env.DataHome() + QStringLiteral("/mime")});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0);
    }
    // The tools an Unregister here started are done before their folder goes.
    void TearDown() override { CDesktopTools::Shared().Finish(60000); }
    // Lines in globs2 have the form weight:type:pattern. The tests search from the first colon on,
    // so they do not depend on the weight.
    QByteArray Globs() const { return ReadAll(m_env.DataHome() + QStringLiteral("/mime/globs2")); }
    // A fresh object that has registered nothing itself; the parent uses it mainly to ask where
    // the child's files are.
    CShellRegistration Registration() const { return CShellRegistration(TestParams()); }

    TempEnvironment m_env;
};

TEST_F(ShellRegistrationTest, WritesEveryEntry)
{
    ConfigureTemplates();
    ASSERT_TRUE(RunInChild("register", m_env));
    const CShellRegistration reg = Registration();

    // Compared byte for byte. The document type id Zelvi.Document becomes
    // application/x-zelvi-document, and the icon name is the same with a hyphen in place of the
    // slash.
    EXPECT_EQ(
        ReadAll(reg.MimePackagePath()),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                   "    <mime-type type=\"application/x-zelvi-document\">\n"
                   "        <comment>Zelvi Document</comment>\n"
                   "        <icon name=\"application-x-zelvi-document\"/>\n"
                   "        <glob pattern=\"*.zlv\"/>\n"
                   "    </mime-type>\n"
                   "</mime-info>\n"));
    // The package file is just the source; this line shows that the database was rebuilt from it
    // before the child ended.
    EXPECT_TRUE(Globs().contains(":application/x-zelvi-document:*.zlv\n")) << Globs().constData();

    EXPECT_EQ(reg.DesktopEntryPath(), m_env.DataHome() + "/applications/" + kAppId + ".desktop");
    // The program is quoted for its space while %f stays outside the quotes, where it is still
    // read as a field code. Optional keys such as Comment are absent because TestParams leaves
    // them unset.
    EXPECT_EQ(ReadAll(reg.DesktopEntryPath()), QByteArray("[Desktop Entry]\n"
                                                          "Version=1.4\n"
                                                          "Type=Application\n"
                                                          "Name=Zelvi\n"
                                                          "Exec=\"/opt/Zelvi Test/bin/zelvi\" %f\n"
                                                          "Icon=io.github.zelvi.Zelvi\n"
                                                          "Terminal=false\n"
                                                          "MimeType=application/x-zelvi-document;\n"
                                                          "DBusActivatable=true\n"));
    // The cache maps each mime type to the desktop entries that open it. It shows that the
    // applications database was updated too.
    EXPECT_TRUE(ReadAll(m_env.DataHome() + "/applications/mimeinfo.cache")
                    .contains("application/x-zelvi-document=io.github.zelvi.Zelvi.desktop;"));

    EXPECT_EQ(reg.DBusServicePath(), m_env.DataHome() + "/dbus-1/services/" + kAppId + ".service");
    // The bus splits Exec in the manner of a shell, hence single quotes here and double quotes in
    // the desktop entry. The service is started with /dde in place of a file.
    EXPECT_EQ(ReadAll(reg.DBusServicePath()),
              QByteArray("[D-BUS Service]\n"
                         "Name=io.github.zelvi.Zelvi\n"
                         "Exec='/opt/Zelvi Test/bin/zelvi' /dde\n"));

    // Sizes up to the largest picture given, from the best fitting picture.
    for (int size : CShellIcons::Sizes()) {
        // A missing icon file loads as a null image, which is how the checks below tell that a
        // size was not written.
        const QImage app(reg.AppIconPath(size));
        const QImage doc(reg.DocIconPath(size));
        // Nothing is scaled up beyond the largest picture. A 16 pixel icon comes from the blue 32
        // pixel picture, a 128 pixel one from the yellow picture, and a 256 pixel one would have
        // to be missing.
        if (size <= 128) {
            ASSERT_EQ(app.size(), QSize(size, size)) << size;
            EXPECT_EQ(app.pixelColor(size / 2, size / 2),
                      size <= 32 ? QColor(Qt::blue) : QColor(Qt::yellow));
        } else {
            EXPECT_TRUE(app.isNull()) << size;
        }
        EXPECT_EQ(doc.isNull(), size > 32) << size;
    }

    // The template's file name is the document type's name plus the extension, and it lies in the
    // folder that user-dirs.dirs names. It is an empty file.
    const QString templ = m_env.Home() + QStringLiteral("/Modèles/Zelvi Document.zlv");
    EXPECT_EQ(reg.TemplatePath(), templ);
    EXPECT_TRUE(QFileInfo(templ).isFile());
    EXPECT_EQ(QFileInfo(templ).size(), 0);
}

TEST_F(ShellRegistrationTest, ADatabaseOlderThanItsEntryIsRebuilt)
{
    ASSERT_TRUE(RunInChild("register", m_env));
    const CShellRegistration reg = Registration();
    // As a start whose tools were stopped leaves them: the entries written,
    // the databases from before.
    const std::pair<QString, QString> databases[] = {
        {m_env.DataHome() + QStringLiteral("/mime/mime.cache"), reg.MimePackagePath()},
        {m_env.DataHome() + QStringLiteral("/applications/mimeinfo.cache"),
         reg.DesktopEntryPath()}};
    // Sets each database one minute behind its own entry. The second run has the same parameters,
    // so the age of the database is the sign that it needs rebuilding.
    for (const auto& [database, entry] : databases) {
        QFile file(database);
        // Setting a file time needs an open file, and ReadWrite opens it without cutting its
        // content.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << database.toStdString();
        ASSERT_TRUE(file.setFileTime(QFileInfo(entry).lastModified().addSecs(-60),
                                     QFileDevice::FileModificationTime));
    }
    // A new child is used again, so it sees the databases as they now are on disk.
    ASSERT_TRUE(RunInChild("register", m_env));
    for (const auto& [database, entry] : databases)
        EXPECT_GT(QFileInfo(database).lastModified(), QFileInfo(entry).lastModified())
            << database.toStdString();
}

TEST_F(ShellRegistrationTest, DesktopEntryPassesTheValidator)
{
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // This tool is optional, so its absence skips just this test, after the fixture has made its
    // own check for update-mime-database.
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    ASSERT_TRUE(RunInChild("register", m_env));
    QProcess check;
    check.start(validator, {Registration().DesktopEntryPath()});
    ASSERT_TRUE(check.waitForFinished(30000));
    // The output is collected for the failure message as well, so a broken rule is named in the
    // test report.
    const QByteArray output = check.readAllStandardOutput() + check.readAllStandardError();
    EXPECT_EQ(check.exitCode(), 0) << output.constData();
    EXPECT_FALSE(output.contains("error")) << output.constData();
}

TEST_F(ShellRegistrationTest, AnotherTypesClaimOnTheExtensionStays)
{
    ConfigureTemplates();
    InstallOtherType();
    // The competing type is in the database before this child starts, so its first mime lookup
    // already finds the extension taken.
    ASSERT_TRUE(RunInChild("register-no-claim", m_env));
    const CShellRegistration reg = Registration();
    const QByteArray package = ReadAll(reg.MimePackagePath());
    EXPECT_TRUE(package.contains("type=\"application/x-zelvi-document\""));
    // Our type is still described, but without a pattern. With one, two types would claim *.zlv
    // and the outcome would depend on how the database ranks them.
    EXPECT_FALSE(package.contains("<glob")) << package.constData();
    EXPECT_TRUE(Globs().contains(":application/x-other-zlv:*.zlv\n"));
    EXPECT_FALSE(Globs().contains("x-zelvi-document"));
    // Our type is still registered, without the extension and its template.
    EXPECT_TRUE(QFileInfo::exists(reg.DesktopEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(reg.TemplatePath()));

    // Unregistering rebuilds the database, and the other type's pattern has to come through that
    // rebuild.
    ASSERT_TRUE(RunInChild("unregister", m_env));
    EXPECT_TRUE(Globs().contains(":application/x-other-zlv:*.zlv\n"));
    EXPECT_TRUE(QFileInfo::exists(m_env.DataHome() + "/mime/packages/other.xml"));
}

TEST_F(ShellRegistrationTest, UnregisterLeavesNothingOfOurs)
{
    ConfigureTemplates();
    ASSERT_TRUE(RunInChild("register", m_env));
    ASSERT_TRUE(RunInChild("unregister", m_env));
    // Hidden files are included because temporary files begin with a dot; one left over would
    // otherwise go unnoticed.
    QDirIterator it(m_env.DataHome(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The name is checked relative to the data folder, so a match in the path of the temporary
        // folder itself does not count.
        const QString relative = QDir(m_env.DataHome()).relativeFilePath(path);
        EXPECT_FALSE(relative.contains(QStringLiteral("zelvi"), Qt::CaseInsensitive))
            << path.toStdString();
        // Searches the content too, which catches databases that were not rebuilt after the
        // entries went.
        EXPECT_FALSE(ReadAll(path).contains("zelvi")) << path.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Registration().TemplatePath()));
    // The folders made for the icons and the service go along with the files, not just what was in
    // them.
    EXPECT_FALSE(QFileInfo::exists(m_env.DataHome() + QStringLiteral("/icons")));
    EXPECT_FALSE(QFileInfo::exists(m_env.DataHome() + QStringLiteral("/dbus-1")));
}

TEST_F(ShellRegistrationTest, FilledTemplateOfTheSameNameIsLeftAlone)
{
    ConfigureTemplates();
    // Asked after ConfigureTemplates, since the path comes from user-dirs.dirs. The user's file
    // therefore sits exactly where the registration would put its empty template.
    const QString templ = Registration().TemplatePath();
    WriteAll(templ, "the user's own");
    ASSERT_TRUE(RunInChild("register", m_env));
    ASSERT_TRUE(RunInChild("unregister", m_env));
    // One comparison after both steps: registering must not empty the file, and unregistering must
    // not take it for our own template and delete it.
    EXPECT_EQ(ReadAll(templ), QByteArray("the user's own"));
}

TEST_F(ShellRegistrationTest, LinksAtOurPathsAreReplacedNotWrittenThrough)
{
    ConfigureTemplates();
    const CShellRegistration reg = Registration();
    // A link to a real file shows whether its target gets overwritten; a dangling one shows
    // whether writing through it creates the target. Both kinds are spread over the mime package,
    // the two entries and the icons.
    struct Planted
    {
        QString path;
        bool dangling;
    };
    const QList<Planted> planted{{reg.MimePackagePath(), false}, {reg.DesktopEntryPath(), true},
                                 {reg.DBusServicePath(), false}, {reg.AppIconPath(32), true},
                                 {reg.AppIconPath(16), false},   {reg.DocIconPath(16), true}};
    const QString victims = m_env.Home() + QStringLiteral("/victims/");
    QDir().mkpath(victims);
    // The target is named after the index in the list, so the loops before and after the
    // registration find the same file.
    auto targetOf = [&](int i) { return victims + QString::number(i); };
    for (int i = 0; i < planted.size(); ++i) {
        if (!planted[i].dangling)
            WriteAll(targetOf(i), "someone else's");
        // Nothing is registered yet, so the folders for the links have to be made first.
        QDir().mkpath(QFileInfo(planted[i].path).absolutePath());
        ASSERT_TRUE(QFile::link(targetOf(i), planted[i].path));
    }
    // The template's name is the user's: a link there is left alone.
    ASSERT_TRUE(QFile::link(victims + QStringLiteral("template"), reg.TemplatePath()));

    ASSERT_TRUE(RunInChild("register", m_env));
    for (int i = 0; i < planted.size(); ++i) {
        // Adds the planted path to the message of a check that fails inside this loop.
        SCOPED_TRACE(planted[i].path.toStdString());
        EXPECT_FALSE(QFileInfo(planted[i].path).isSymLink());
        EXPECT_TRUE(QFileInfo(planted[i].path).isFile());
        // For a dangling link the target must still be missing, and for the others it must still
        // exist. Removing the link must not remove what it points to.
        EXPECT_EQ(QFileInfo::exists(targetOf(i)), !planted[i].dangling);
        if (!planted[i].dangling) {
            EXPECT_EQ(ReadAll(targetOf(i)), QByteArray("someone else's"));
        }
    }
    EXPECT_TRUE(ReadAll(reg.DesktopEntryPath()).startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(QFileInfo(reg.TemplatePath()).isSymLink());
    // The template link dangles too, so a target appearing here would mean the empty template was
    // written through it.
    EXPECT_FALSE(QFileInfo::exists(victims + QStringLiteral("template")));
}

// Every file below the folder (hidden ones too) with its content.
QMap<QString, QByteArray> FilesBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // System is needed to list links whose target does not exist. Empty folders do not appear in
    // the result, so tests that care about folders check them separately.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, ReadAll(path));
    }
    return files;
}

// What stops a registration half-way, made where it will write; returns the
// path that the one line must name.
struct RegisterFailure
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    bool registeredBefore; // by a run of the program from another folder
    // Called after any earlier registration and before the snapshot of the files, so the obstacle
    // it plants counts as something that was there before.
    std::function<QString(const CShellRegistration&, const TempEnvironment&)> make;
};

// Found by gtest through the argument's type. Without it a failing case would be printed as the
// raw bytes of the struct.
void PrintTo(const RegisterFailure& c, std::ostream* os)
{
    *os << c.name;
}

class RegisterFailureTable : public ShellRegistrationTest,
                             public ::testing::WithParamInterface<RegisterFailure>
{
};

TEST_P(RegisterFailureTable, LeavesNothingOfItsRunAndKeepsWhatWasThere)
{
    ConfigureTemplates();
    // The earlier run uses the program path from TestParams, and the failing run below uses
    // another one. The entries' texts then differ, so a file that was replaced and not put back
    // shows up in the comparison.
    if (GetParam().registeredBefore) {
        ASSERT_TRUE(RunInChild("register", m_env));
    }
    CShellRegistration::Params params = TestParams();
    params.programPath = QStringLiteral("/opt/elsewhere/zelvi");
    CShellRegistration reg(params);
    const QString named = GetParam().make(reg, m_env);
    // Taken after the obstacle is in place and before Register runs. The second snapshot covers
    // the whole home, which includes the templates folder.
    const QMap<QString, QByteArray> before = FilesBelow(m_env.DataHome());
    const QMap<QString, QByteArray> templatesBefore = FilesBelow(m_env.Home());

    // Register runs in this process and not in a child, because its log lines have to be captured
    // here.
    LogCapture log;
    EXPECT_FALSE(reg.Register());
    const QStringList lines = LogCapture::Lines("zelvi.desktop");
    // An ASSERT, since the next line reads the first element and the list could be empty.
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains(named)) << lines[0].toStdString();
    // Not one file more, less or changed, no temporary one either; no
    // folder made for the run is left.
    EXPECT_EQ(FilesBelow(m_env.DataHome()), before);
    EXPECT_EQ(FilesBelow(m_env.Home()), templatesBefore);
    // Just for a first registration: after an earlier successful run these folders exist
    // rightfully and must stay.
    if (!GetParam().registeredBefore) {
        EXPECT_FALSE(QFileInfo::exists(m_env.DataHome() + QStringLiteral("/icons")));
        EXPECT_FALSE(QFileInfo::exists(m_env.DataHome() + QStringLiteral("/mime")));
    }
}

// A file where a folder should be fails before anything is renamed; a full
// folder at a file's name fails its rename, after the files before it.
QString FileForFolder(const CShellRegistration&, const TempEnvironment& env)
{
    // With a plain file at this path, the folder for the desktop entry cannot be created. The
    // error must name the path of that file.
    WriteAll(env.DataHome() + QStringLiteral("/applications"), "not a folder");
    return env.DataHome() + QStringLiteral("/applications");
}

QString FolderAtTheServiceName(const CShellRegistration& reg, const TempEnvironment&)
{
    // An earlier run may have left the service file here, and a folder cannot be made at its name
    // until it is gone. If there is none, the failed removal does no harm.
    QFile::remove(reg.DBusServicePath());
    // WriteAll makes the missing parents, so the service path itself becomes a folder. The file
    // inside keeps it from being removed as an empty one.
    WriteAll(reg.DBusServicePath() + QStringLiteral("/inside"), "in the way");
    return reg.DBusServicePath();
}

// The third case repeats the rename failure over a finished registration. There the files already
// renamed must get their old content back, while in the first two cases they must disappear.
INSTANTIATE_TEST_SUITE_P(
    Register, RegisterFailureTable,
    ::testing::Values(RegisterFailure{"NoFolderForTheEntry", false, FileForFolder},
                      RegisterFailure{"RenameFailsAfterOthers", false, FolderAtTheServiceName},
                      RegisterFailure{"RenameFailsOverAnOlderRun", true, FolderAtTheServiceName}),
    [](const auto& info) { return std::string(info.param.name); });

// What blocks the removal, made on the registered files; returns the paths
// that must be named as left behind.
struct UnregisterFailure
{
    const char* name;
    // An empty result means that the obstacle could not be made here, and the test is skipped.
    // Folders made immutable are added to the second argument so that they can be released later.
    std::function<QStringList(const CShellRegistration&, QStringList& immutable)> make;
};

void PrintTo(const UnregisterFailure& c, std::ostream* os)
{
    *os << c.name;
}

class UnregisterFailureTable : public ShellRegistrationTest,
                               public ::testing::WithParamInterface<UnregisterFailure>
{
protected:
    // The flag must go before the fixture is destroyed, or the temporary home could not be
    // deleted. TearDown also runs after a failed or skipped test, so it is the right place for
    // this.
    void TearDown() override
    {
        for (const QString& path : m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        ShellRegistrationTest::TearDown();
    }
    // Kept in the fixture and not in the test body, so that TearDown knows the folders even when
    // the test ends early.
    QStringList m_immutable;
};

// Makes a folder immutable, so that nothing in it can be removed.
bool MakeImmutable(const QString& folder, QStringList& immutable)
{
    // The result is also nonzero when chattr is not installed or may not set the flag. The folder
    // is recorded only after success, so TearDown releases just what was really locked.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) != 0)
        return false;
    immutable.append(folder);
    return true;
}

TEST_P(UnregisterFailureTable, NamesWhatItCouldNotRemove)
{
    ASSERT_TRUE(RunInChild("register", m_env));
    CShellRegistration reg = Registration();
    // The files must exist before the obstacle is made, which is why this follows the
    // registration.
    const QStringList expected = GetParam().make(reg, m_immutable);
    if (expected.isEmpty())
        GTEST_SKIP() << "cannot make a folder immutable here (chattr needs root)";
    // Called in this process, because LeftBehind is read from the same object afterwards.
    EXPECT_FALSE(reg.Unregister());
    // Compares order as well as content: in the case with two locked folders the service comes
    // before the icon.
    EXPECT_EQ(reg.LeftBehind(), expected);
    for (const QString& path : expected)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // Everything else of ours went all the same.
    EXPECT_FALSE(QFileInfo::exists(reg.DBusServicePath()) &&
                 !expected.contains(reg.DBusServicePath()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnregisterFailureTable,
    ::testing::Values(
        UnregisterFailure{"FolderInPlaceOfTheDesktopEntry",
                          [](const CShellRegistration& reg, QStringList&) {
                              // The entry is swapped for a folder that has another folder inside,
                              // so neither a file removal nor the removal of an empty folder gets
                              // rid of it. This case needs no root rights.
                              QFile::remove(reg.DesktopEntryPath());
                              QDir().mkpath(reg.DesktopEntryPath() + QStringLiteral("/inside"));
                              return QStringList{reg.DesktopEntryPath()};
                          }},
        UnregisterFailure{"ImmutableMimePackages",
                          [](const CShellRegistration& reg, QStringList& immutable) {
                              // Deleting a file changes the folder that holds it, so locking the
                              // folder is enough to keep the file in place.
                              return MakeImmutable(QFileInfo(reg.MimePackagePath()).path(),
                                                   immutable)
                                         ? QStringList{reg.MimePackagePath()}
                                         : QStringList();
                          }},
        UnregisterFailure{
            "ImmutableServiceAndIconFolders",
            [](const CShellRegistration& reg, QStringList& immutable) {
                // If the second lock fails, the first is already on the list and gets released in
                // TearDown, while the test itself is skipped.
                const bool ok = MakeImmutable(QFileInfo(reg.DBusServicePath()).path(), immutable) &&
                                MakeImmutable(QFileInfo(reg.AppIconPath(16)).path(), immutable);
                // Just the folder of the 16 pixel program icon is locked, so the other icons must
                // be removed and must not appear in the list.
                return ok ? QStringList{reg.DBusServicePath(), reg.AppIconPath(16)} : QStringList();
            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellRegistrationTest, UnregisterOfNothingRegisteredSucceeds)
{
    CShellRegistration reg = Registration();
    // Files that are not there count as removed, not as left behind, so unregistering can be
    // repeated.
    EXPECT_TRUE(reg.Unregister());
    EXPECT_TRUE(reg.LeftBehind().isEmpty());
}

struct TemplatesCase
{
    const char* name;
    // A null array means that no user-dirs.dirs is written at all, which differs from a file
    // without the key.
    QByteArray userDirs;
    QString expected; // relative to HOME; "-" for none
};

// Reads a setting and registers nothing, so it does not share the fixture that requires
// update-mime-database.
class TemplatesDirTable : public ::testing::TestWithParam<TemplatesCase>
{
protected:
    TempEnvironment m_env;
};

TEST_P(TemplatesDirTable, ReadsUserDirs)
{
    if (!GetParam().userDirs.isNull())
        WriteAll(m_env.ConfigHome() + QStringLiteral("/user-dirs.dirs"), GetParam().userDirs);
    // Resolves the table's short form: a dash gives an empty string, a path with a leading slash
    // stays as it is, and anything else is put below the temporary home.
    const QString expected = GetParam().expected == QStringLiteral("-") ? QString()
                             : GetParam().expected.startsWith(QLatin1Char('/'))
                                 ? GetParam().expected
                                 : m_env.Home() + QLatin1Char('/') + GetParam().expected;
    EXPECT_EQ(CUserFolders::TemplatesDir(), expected);
}

// In the escaped case the file holds backslashes before the inner quotes, and the folder is named
// my "t" without them. A value of $HOME/ is the home folder itself and counts as no templates
// folder, as do a relative path and a commented line.
INSTANTIATE_TEST_SUITE_P(
    UserDirs, TemplatesDirTable,
    ::testing::Values(TemplatesCase{"NoFile", QByteArray(), "-"},
                      TemplatesCase{"NotSet", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "-"},
                      TemplatesCase{"Home", "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n", "Templates"},
                      TemplatesCase{"Absolute", "XDG_TEMPLATES_DIR=\"/srv/tpl\"\n", "/srv/tpl"},
                      TemplatesCase{"Escaped", "XDG_TEMPLATES_DIR=\"$HOME/my \\\"t\\\"\"\n",
                                    "my \"t\""},
                      TemplatesCase{"SwitchedOff", "XDG_TEMPLATES_DIR=\"$HOME/\"\n", "-"},
                      TemplatesCase{"Relative", "XDG_TEMPLATES_DIR=\"Templates\"\n", "-"},
                      TemplatesCase{"Commented", "#XDG_TEMPLATES_DIR=\"$HOME/T\"\n", "-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShellRegistrationNames, AppIdFollowsTheExecutable)
{
    const QString domain = QStringLiteral("io.github.zelvi");
    EXPECT_EQ(CShellEntryText::AppIdForExecutable(domain, "/usr/bin/zelvi"), kAppId);
    // The .bin ending is dropped, the hyphen turns into an underscore, and the first letter
    // becomes a capital.
    EXPECT_EQ(CShellEntryText::AppIdForExecutable(domain, "/x/zelvi-dev.bin"),
              QStringLiteral("io.github.zelvi.Zelvi_dev"));
    // An element of a bus name may not begin with a digit, so an underscore goes in front.
    EXPECT_EQ(CShellEntryText::AppIdForExecutable(domain, "/x/2stars"),
              QStringLiteral("io.github.zelvi._2stars"));
    // The name with an umlaut has no fixed expected id; it just has to come out valid.
    for (const char* exe : {"/usr/bin/zelvi", "/x/zelvi-dev.bin", "/x/2stars", "/x/ü"})
        EXPECT_TRUE(CShellEntryText::IsValidAppId(
            CShellEntryText::AppIdForExecutable(domain, QString::fromUtf8(exe))))
            << exe;
    // A long executable name still gives a bus name and a desktop entry
    // file name; two of them stay apart.
    const QString longName = QStringLiteral("/x/") + QString(300, QLatin1Char('z'));
    const QString longId = CShellEntryText::AppIdForExecutable(domain, longName);
    EXPECT_TRUE(CShellEntryText::IsValidAppId(longId)) << longId.toStdString();
    // Written through a temporary ".<name>.XXXXXX", which must fit in a name too.
    EXPECT_LE((QStringLiteral(".") + longId + QStringLiteral(".desktop.XXXXXX")).size(), 255);
    // The two names differ in their very last character, after 300 equal ones, so cutting the name
    // short would not be enough to keep their ids apart.
    EXPECT_NE(CShellEntryText::AppIdForExecutable(domain, longName + QStringLiteral("y")), longId);
    // Shows the limit from above. The domain has 15 characters, so with the dot and 240 letters
    // the id would have 256 and is shortened to 239. A leading dot and the 15 characters of
    // .desktop.XXXXXX then make 255, the longest file name allowed.
    EXPECT_EQ(CShellEntryText::AppIdForExecutable(domain, QString(240, QLatin1Char('a'))).size(),
              239);
    // The limit from below: 15 characters, a dot and 223 letters make exactly 239, so the name is
    // kept whole and just gets its capital.
    EXPECT_EQ(CShellEntryText::AppIdForExecutable(domain, QString(223, QLatin1Char('a'))),
              domain + QStringLiteral(".A") + QString(222, QLatin1Char('a')));
    // Refused in turn: a name without a dot, one with a trailing newline, and one with an element
    // that begins with a digit.
    EXPECT_FALSE(CShellEntryText::IsValidAppId("zelvi"));
    EXPECT_FALSE(CShellEntryText::IsValidAppId("io.github.Zelvi\n"));
    EXPECT_FALSE(CShellEntryText::IsValidAppId("io.9x.Zelvi"));
    EXPECT_EQ(CShellEntryText::MimeTypeForDocType("Zelvi.Document"),
              QStringLiteral("application/x-zelvi-document"));
}

TEST(ShellRegistrationNames, ExecArgumentsAreQuotedForTheirParsers)
{
    struct Case
    {
        QString arg, desktop, dbus;
    };
    // Each row gives a path and its form for the two readers. The desktop form doubles a percent
    // sign, uses double quotes and puts a backslash before $, a backtick or a backslash. The bus
    // form uses single quotes and writes an inner one as '\''. Two empty strings mean that the
    // path is refused.
    const Case cases[] = {
        {"/usr/bin/zelvi", "/usr/bin/zelvi", "/usr/bin/zelvi"},
        {"/opt/My Apps/zelvi", "\"/opt/My Apps/zelvi\"", "'/opt/My Apps/zelvi'"},
        {"/opt/100%/zelvi", "/opt/100%%/zelvi", "/opt/100%/zelvi"},
        {"/opt/a$b`c/zelvi", "\"/opt/a\\$b\\`c/zelvi\"", "'/opt/a$b`c/zelvi'"},
        {"/opt/it's/zelvi", "\"/opt/it's/zelvi\"", "'/opt/it'\\''s/zelvi'"},
        {"/opt/a\\b/zelvi", "\"/opt/a\\\\b/zelvi\"", "'/opt/a\\b/zelvi'"},
        {"/opt/new\nline/zelvi", "\"/opt/new\nline/zelvi\"", "'/opt/new\nline/zelvi'"},
        {"/opt/bell\a/zelvi", "", ""},
        // A final newline is no plain character either.
        {"/opt/zelvi\n", "\"/opt/zelvi\n\"", "'/opt/zelvi\n'"},
        {CNativePath::FromNative("/opt/\xff/zelvi"), "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CShellEntryText::DesktopExecArgument(c.arg), c.desktop) << c.arg.toStdString();
        EXPECT_EQ(CShellEntryText::DBusExecArgument(c.arg), c.dbus) << c.arg.toStdString();
    }
    // Escaped once more as strings: the file keeps one line per key.
    EXPECT_EQ(CShellEntryText::DesktopExecLine("/opt/a\\b\tc/zelvi"),
              QStringLiteral("\"/opt/a\\\\\\\\b\\tc/zelvi\" %f"));
    // Two steps one after the other: quoting turns the apostrophe into '\'', then string escaping
    // doubles that backslash and writes the newline as \n. The reader undoes them in the opposite
    // order.
    EXPECT_EQ(CShellEntryText::DBusExecLine("/opt/it's\n/zelvi"),
              QStringLiteral("'/opt/it'\\\\''s\\n/zelvi' /dde"));
    // With a percent sign in the path, env becomes the program and the path its argument, where %%
    // is read back as a single percent sign.
    EXPECT_EQ(CShellEntryText::DesktopExecLine("/opt/100%/zelvi"),
              QStringLiteral("/usr/bin/env /opt/100%%/zelvi %f"));
}

TEST(ShellRegistrationNames, DesktopEntryProgramIsWhatTheEntryStarts)
{
    // The expected path of sh depends on the machine, so it is looked up here in the same way a
    // bare name in an entry has to be.
    const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
    ASSERT_FALSE(sh.isEmpty());
    struct Case
    {
        const char* text;
        QString program;
    };
    // The reverse of writing an Exec line. In the quoted row the file holds \\" for each inner
    // quote: the string step leaves \" and the quoting step leaves the quote itself. A leading env
    // and its variable settings are skipped, but env with nothing but a field code after it is
    // itself the program.
    const Case cases[] = {
        {"[Desktop Entry]\nExec=/usr/bin/zelvi %f\n", "/usr/bin/zelvi"},
        {"# a comment\n[Desktop Entry]\nExec[de]=/x/de\nExec = /usr/bin/zelvi\n", "/usr/bin/zelvi"},
        {"[Desktop Entry]\nExec=\"/opt/Zelvi Test/bin/zelvi\" %f\n", "/opt/Zelvi Test/bin/zelvi"},
        {"[Desktop Entry]\nExec=\"/a \\\\\"q\\\\\" \\\\$b\" %f\n", "/a \"q\" $b"},
        {"[Desktop Entry]\nExec=/usr/bin/env \"/b/100%% z\" %f\n", "/b/100% z"},
        {"[Desktop Entry]\nExec=env LANG=C /usr/bin/zelvi\n", "/usr/bin/zelvi"},
        {"[Desktop Entry]\nExec=sh -c true\n", sh},
        {"[Desktop Entry]\nExec=/usr/bin/env %f\n", "/usr/bin/env"},
        // None: another group first, no Exec, two of them, a field code, a
        // relative path, an open quote, a name not on PATH.
        {"[Other]\n[Desktop Entry]\nExec=/usr/bin/zelvi\n", ""},
        {"[Desktop Entry]\nName=Zelvi\n[Desktop Action a]\nExec=/usr/bin/zelvi\n", ""},
        {"[Desktop Entry]\nExec=/a\nExec=/b\n", ""},
        {"[Desktop Entry]\nExec=%f\n", ""},
        {"[Desktop Entry]\nExec=bin/zelvi\n", ""},
        {"[Desktop Entry]\nExec=\"/usr/bin/zelvi %f\n", ""},
        {"[Desktop Entry]\nExec=no-such-program-of-zelvi\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CShellEntryText::DesktopEntryProgram(c.text), c.program) << c.text;
}

TEST(ShellRegistrationNames, UnsafeProgramPathRegistersNothing)
{
    // The four paths are refused for different reasons: bytes that are not valid UTF-8, an equals
    // sign, which env would take for a variable setting, a control character, and a path that is
    // not absolute.
    for (const QString& program :
         {CNativePath::FromNative("/opt/\xff\xfe/zelvi"), QStringLiteral("/opt/a=b/zelvi"),
          QStringLiteral("/opt/bell\a/zelvi"), QStringLiteral("opt/zelvi")}) {
        // Declared inside the loop, so each path starts with an empty data folder and the check
        // for the mime folder is not affected by the round before.
        TempEnvironment env;
        CShellRegistration::Params params = TestParams();
        params.programPath = program;
        CShellRegistration reg(params);
        EXPECT_FALSE(CShellEntryText::ExecRefusal(program).isEmpty());
        EXPECT_TRUE(CShellEntryText::DesktopExecLine(program).isEmpty());
        EXPECT_TRUE(CShellEntryText::DBusExecLine(program).isEmpty());
        EXPECT_FALSE(reg.Register());
        // The refusal has to come before the first folder is made, not after a partial run.
        EXPECT_FALSE(QFileInfo::exists(env.DataHome() + QStringLiteral("/mime")));
    }
}

TEST(ShellRegistrationNames, NewlineInTheProgramPathAddsNoLine)
{
    TempEnvironment env;
    CShellRegistration::Params params = TestParams();
    // Copied unescaped, this path would bring its own group header and a second Exec key into the
    // file.
    params.programPath = QStringLiteral("/opt/x\n[Desktop Entry]\nExec=/bin/evil/zelvi");
    const QByteArray desktop = CShellEntryText::DesktopEntry(params);
    // The real header stands at the very start with no newline before it, so even one match would
    // be a header that came from the path.
    EXPECT_EQ(desktop.count("\n["), 0) << desktop.constData();
    EXPECT_EQ(desktop.count("\nExec="), 1) << desktop.constData();
    const QByteArray service = CShellEntryText::DBusService(params);
    // The group header, Name and Exec, each with its newline.
    EXPECT_EQ(service.count('\n'), 3) << service.constData();
}

TEST(ShellRegistrationNames, TextsGiveTheOptionalKeysEscaped)
{
    CShellTypeNames names = TestParams();
    names.comment = QStringLiteral("Moving\tstars\nat night");
    names.categories = QStringLiteral("Graphics;");
    // Readers drop spaces at the start of a value, so the leading one is written as \s. The
    // backslash is doubled, and the semicolons stay as they are because they separate the
    // keywords.
    names.keywords = QStringLiteral(" stars;a\\b;");
    names.windowClass = QStringLiteral("Zelvi");
    // Fixes the order of the keys as well as their text. The keys set above appear here and are
    // left out of the entry in WritesEveryEntry.
    EXPECT_EQ(CShellEntryText::DesktopEntry(names),
              QByteArray("[Desktop Entry]\n"
                         "Version=1.4\n"
                         "Type=Application\n"
                         "Name=Zelvi\n"
                         "Comment=Moving\\tstars\\nat night\n"
                         "Exec=\"/opt/Zelvi Test/bin/zelvi\" %f\n"
                         "Icon=io.github.zelvi.Zelvi\n"
                         "Terminal=false\n"
                         "Categories=Graphics;\n"
                         "Keywords=\\sstars;a\\\\b;\n"
                         "MimeType=application/x-zelvi-document;\n"
                         "StartupWMClass=Zelvi\n"
                         "DBusActivatable=true\n"));
    // Where another type has the extension, ours is described without it.
    EXPECT_EQ(
        CShellEntryText::MimePackage(names, false),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                   "    <mime-type type=\"application/x-zelvi-document\">\n"
                   "        <comment>Zelvi Document</comment>\n"
                   "        <icon name=\"application-x-zelvi-document\"/>\n"
                   "    </mime-type>\n"
                   "</mime-info>\n"));
}

// The program the desktop starts, as its real readers take the Exec lines:
// GLib for the desktop entry, the bus daemon for the service.
class ExecLineStarts : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_out = m_dir.path() + QStringLiteral("/argv0");
        // The path is put together as bytes and created with mkdir, so the folder gets exactly the
        // name from the table.
        const QByteArray folder = QFile::encodeName(m_dir.path()) + '/' + GetParam();
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
        m_program = folder + "/prog";
        QFile script(QFile::decodeName(m_program));
        // Plain UTF-8 names here: QFile may open them.
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script stores the path it was started by. The output file is written into the script
        // itself, so it does not depend on the arguments or environment that the starter passes.
        script.write("#!/bin/sh\nprintf '%s' \"$0\" > '" + QFile::encodeName(m_out) + "'\n");
        // Closed before it is started: that flushes the text, and Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        ASSERT_EQ(::chmod(m_program.constData(), 0755), 0);
    }
    // The program's path as it started, once it has.
    QByteArray WaitForStart()
    {
        QFile out(m_out);
        // Waits up to ten seconds, 200 rounds of 50 milliseconds, because the starters may return
        // before the program has run.
        for (int i = 0; i < 200 && !out.exists(); ++i)
            QTest::qWait(50);
        // The shell creates the file before printf fills it, so a short further wait lets the
        // content arrive.
        QTest::qWait(50);
        if (!out.open(QIODevice::ReadOnly))
            return QByteArray("(not started)");
        const QByteArray argv0 = out.readAll();
        out.close();
        // Removed so that the second start in the same test is not mistaken for the first.
        out.remove();
        return argv0;
    }
    // Tells whether the process ended within 30 seconds, whatever its exit code was. Success of a
    // launch is judged by WaitForStart.
    static bool Run(const QString& program, const QStringList& args,
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, args);
        return process.waitForFinished(30000);
    }

    QTemporaryDir m_dir;
    QString m_out;
    // Kept as bytes, so the comparison with the recorded path involves no decoding.
    QByteArray m_program;
};

TEST_P(ExecLineStarts, ExactlyThisProgram)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
    if (gio.isEmpty() || session.isEmpty() || gdbus.isEmpty())
        GTEST_SKIP() << "gio, dbus-run-session or gdbus is not installed";
    const QString program = CNativePath::FromNative(m_program);

    const QString entry = m_dir.path() + QStringLiteral("/t.desktop");
    WriteAll(entry, "[Desktop Entry]\nType=Application\nName=T\nExec=" +
                        CShellEntryText::DesktopExecLine(program).toUtf8() + "\n");
    // GLib parses the entry here, so the text from DesktopExecLine meets a reader other than our
    // own.
    ASSERT_TRUE(Run(gio, {QStringLiteral("launch"), entry, QStringLiteral("/tmp/x.zlv")}));
    EXPECT_EQ(WaitForStart(), m_program) << "desktop entry";

    const QString data = m_dir.path() + QStringLiteral("/data");
    WriteAll(data + QStringLiteral("/dbus-1/services/t.service"),
             "[D-BUS Service]\nName=org.example.ExecTest\nExec=" +
                 CShellEntryText::DBusExecLine(program).toUtf8() + "\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The private bus started by dbus-run-session looks for services below this folder and finds
    // t.service there. The caller's bus address is removed so that the user's running session is
    // not the one asked.
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // The ping starts the service; it is left as soon as the program has
    // started, since a script that takes no name gets no answer.
    const QString activate = QStringLiteral(
        "\"$1\" call --session --dest org.example.ExecTest --object-path / "
        "--method org.freedesktop.DBus.Peer.Ping --timeout 20 >/dev/null 2>&1 & "
        "for i in $(seq 400); do [ -e \"$2\" ] && break; sleep 0.05; done; kill $! 2>/dev/null");
    // The result is not checked, since the ping is expected to go unanswered; the recorded path on
    // the next line decides.
    Run(session,
        {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), activate,
         QStringLiteral("sh"), gdbus, m_out},
        env);
    EXPECT_EQ(WaitForStart(), m_program) << "D-Bus service";
}

// No name generator is given, because names like these are not allowed in test names, so gtest
// numbers the cases. Most rows hold characters with a meaning to the shell, to the Exec rules or
// to the escaping of strings.
INSTANTIATE_TEST_SUITE_P(Folders, ExecLineStarts,
                         ::testing::Values("plain", "My Apps", "it's", "a\\b", "say \"hi\"",
                                           "$HOME`id`", "100%", "tab\there", "new\nline",
                                           "cr\rhere", "semi;amp&pipe|gt>", "#hash(paren)~*?",
                                           "\xc3\xbc \xe2\x9c\xa8", "\\s\\n"));

TEST(ShellRegistrationNames, IconFileGivesAllItsPictures)
{
    // The icon is read from the source tree, whose place comes from the environment, so a run
    // without that variable skips the test.
    const QString dir = qEnvironmentVariable("ZELVI_SOURCE_DIR");
    const QString ico = dir + QStringLiteral("/src/res/icon129.ico");
    if (dir.isEmpty() || !QFileInfo::exists(ico))
        GTEST_SKIP() << "no icon file to read";
    const QList<QImage> images = CShellIcons::Load(ico);
    // Without this check an empty list would pass, as the loop below would have nothing to test.
    ASSERT_FALSE(images.isEmpty());
    for (const QImage& image : images)
        EXPECT_FALSE(image.isNull());
}

} // namespace
