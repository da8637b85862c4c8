// The Open and Save As dialog: names are taken as typed, Save As keeps
// itself open while the folder is missing, and the dialog leaves nothing in
// the settings file that all Qt programs share.
#include "platform/resources/resources.h"
#include "platform/window/filenamedialog.h"
#include "platform/window/messagebox.h"
#include "support/tempenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The wording "does not exist", which two tests look for in a message, is in neither of these
// strings, so that text has to come from somewhere other than this table.
constexpr StringDef kStrings[] = {
    {AFX_IDS_APP_TITLE, "Zelvi"},
    {AFX_IDP_FAILED_INVALID_PATH,
     "%1\nCannot find this file.\nPlease verify that the correct path and file name are given."},
};
// SetUp hands out the address of these tables, so they have static storage and outlive every test
// that installs them.
const ResourceTables kTables = {{}, {}, {}, {}, {}, kStrings, {}, nullptr};

// The message box hook captures nothing, so its answer and its record live here. SetUp resets both
// before each test; a test that counts boxes case by case has to clear g_boxes itself.
int g_answer = IDOK;
QStringList g_boxes;

class FileNameDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no case runs without a
        // folder to work in.
        ASSERT_TRUE(m_dir.isValid());
        m_pPrevious = AfxGetResourceTables();
        AfxSetResourceTables(&kTables);
        g_boxes.clear();
        g_answer = IDOK;
        // Takes the place of a real box, which would wait for a click: the text is recorded and
        // the current g_answer is returned at once.
        AfxSetMessageBoxHook([](const QString& text, UINT) {
            g_boxes << text;
            return g_answer;
        });
        // This is the quoted name from the cases below without its quotes. Were the quotes
        // stripped, Save As would find this file and Open would succeed, and both tests would
        // notice.
        Touch("wrapped.zlv");
        Touch("existing.zlv");
        QDir(m_dir.path()).mkdir("sub");
    }
    void TearDown() override
    {
        // The hook and the tables are global to the test program, so both are put back for
        // whatever runs next.
        AfxSetMessageBoxHook(nullptr);
        AfxSetResourceTables(m_pPrevious);
    }

    // Creates an empty file. The ASSERT leaves only this function, so a caller carries on after a
    // failure, with the test already marked as failed.
    void Touch(const QString& name)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString Path(const QString& name) const { return m_dir.path() + u'/' + name; }

    // Builds a new dialog on the test folder without showing it. Each case takes its own, so no
    // typed text, filter or folder carries over from the case before.
    std::unique_ptr<FileNameDialog> Make(QFileDialog::AcceptMode mode)
    {
        auto dialog = std::make_unique<FileNameDialog>(nullptr, QStringLiteral("Save As"));
        dialog->setAcceptMode(mode);
        // AnyFile lets Save As name a file that is not there yet, while ExistingFile makes Open
        // insist on one that is.
        dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                            : QFileDialog::ExistingFile);
        // The suffix is given without its dot. It is what turns a typed "plain" into "plain.zlv".
        dialog->setDefaultSuffix(QStringLiteral("zlv"));
        dialog->setDirectory(m_dir.path());
        return dialog;
    }
    // Finds the field by the object name Qt gives it in its own widget dialog. The result is null
    // if there is no such child, which Submit checks but the direct callers do not.
    static QLineEdit* NameEdit(QFileDialog& dialog)
    {
        return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }
    // Types the name and presses the dialog's default button; the chosen
    // path, or empty while the dialog stays open.
    static QString Submit(FileNameDialog& dialog, const QString& typed)
    {
        QLineEdit* edit = NameEdit(dialog);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and the null check below does the leaving.
        EXPECT_NE(edit, nullptr);
        if (!edit)
            return QString();
        edit->setText(typed);
        // Starting from Rejected means that Accepted afterwards can only come from this accept()
        // call. A dialog that refuses the name and stays open leaves the value alone, and the
        // caller gets an empty string.
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        return dialog.result() == QDialog::Accepted ? dialog.ChosenFile() : QString();
    }

    // Whatever a dialog writes stays in a private home.
    TempEnvironment m_env;
    // Declared after m_env, so it is destroyed first; the folder and whatever the test put in it
    // are removed with it.
    QTemporaryDir m_dir;
    const ResourceTables* m_pPrevious = nullptr;
};

// Quotes, brackets and outer spaces are ordinary characters of a name here. The suffix is added
// only where the name has none: x" becomes x".zlv, while two.dots.txt stays as it is. The dialog
// only returns a path and writes no file, so one case cannot make the next one ask about
// replacing.
TEST_F(FileNameDialogTest, SaveAsTakesTheNameExactlyAsTyped)
{
    const struct
    {
        const char* typed;
        const char* saved; // relative to the folder
    } cases[] = {
        {"dq\"uote.zlv", "dq\"uote.zlv"},
        {"a\")]b.zlv", "a\")]b.zlv"},
        {"\"wrapped.zlv\"", "\"wrapped.zlv\""}, // not the file wrapped.zlv beside it
        {"x\"", "x\".zlv"},
        {" lead and trail ", " lead and trail .zlv"},
        {"plain", "plain.zlv"},
        {"two.dots.txt", "two.dots.txt"},
        {"sub/inner", "sub/inner.zlv"},
    };
    // g_boxes is not cleared between these cases, so a single unexpected box also fails the cases
    // after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto dialog = Make(QFileDialog::AcceptSave);
        EXPECT_EQ(Submit(*dialog, QString::fromUtf8(c.typed)), Path(QString::fromUtf8(c.saved)));
        EXPECT_TRUE(g_boxes.isEmpty()) << g_boxes.join(" | ").toStdString();
    }
}

TEST_F(FileNameDialogTest, ANameWithWildcardsFiltersTheListInsteadOfNamingAFile)
{
    const struct
    {
        const char* typed;
        const char* filter;
        const char* folder; // relative to the folder; nullptr: the dialog's own
    } cases[] = {
        {"*.*", "*.*", nullptr},     {"*", "*", nullptr},           {"*.zlv", "*.zlv", nullptr},
        {"?.txt", "?.txt", nullptr}, {"sub/*.txt", "*.txt", "sub"},
    };
    for (const QFileDialog::AcceptMode mode : {QFileDialog::AcceptSave, QFileDialog::AcceptOpen}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            auto dialog = Make(mode);
            EXPECT_EQ(Submit(*dialog, QString::fromUtf8(c.typed)), QString());
            EXPECT_TRUE(g_boxes.isEmpty()) << g_boxes.join(" | ").toStdString();
            // The filter is read from the file system model inside the dialog, so this checks what
            // the list really shows and not just the text of the field.
            auto* model = dialog->findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->nameFilters(), QStringList{QString::fromUtf8(c.filter)});
            EXPECT_EQ(QDir(dialog->directory()).absolutePath(),
                      c.folder ? Path(QString::fromUtf8(c.folder)) : m_dir.path());
            EXPECT_EQ(NameEdit(*dialog)->text(), QString::fromUtf8(c.filter));
        }
    }
    // Nothing of those names was written.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
              QStringList({"existing.zlv", "wrapped.zlv"}));
    EXPECT_EQ(QDir(Path("sub")).entryList(QDir::Files), QStringList());
    // A pattern in a folder that is not there says so, as a name would.
    auto dialog = Make(QFileDialog::AcceptSave);
    EXPECT_EQ(Submit(*dialog, QStringLiteral("nofolder/*.zlv")), QString());
    // The count of one also relies on the loops above having raised no box, as nothing was cleared
    // since. It is an ASSERT because front() on an empty list is undefined.
    ASSERT_EQ(g_boxes.size(), 1);
    EXPECT_TRUE(g_boxes.front().contains("does not exist")) << g_boxes.front().toStdString();
}

// The three inputs are a file in a missing folder, a missing folder alone with its slash, and a
// missing folder below one that exists.
TEST_F(FileNameDialogTest, SaveAsInAMissingFolderStaysOpenAndSaysSo)
{
    for (const char* typed : {"nofolder/x", "nofolder/", "sub/deeper/x.zlv"}) {
        SCOPED_TRACE(typed);
        g_boxes.clear();
        auto dialog = Make(QFileDialog::AcceptSave);
        EXPECT_EQ(Submit(*dialog, QString::fromUtf8(typed)), QString());
        ASSERT_EQ(g_boxes.size(), 1);
        EXPECT_TRUE(g_boxes.front().contains("does not exist")) << g_boxes.front().toStdString();
        // What was typed is kept to be corrected.
        EXPECT_EQ(NameEdit(*dialog)->text(), QString::fromUtf8(typed));
    }
    // Refusing must not create the folder either, neither at the top nor below "sub".
    EXPECT_FALSE(QFileInfo::exists(Path("nofolder")));
    EXPECT_FALSE(QFileInfo::exists(Path("sub/deeper")));
}

// "existing" is typed without its extension, yet the question names existing.zlv, so the check for
// an existing file has to come after the suffix is added. IDNO leaves the dialog open with no
// result, IDYES returns the full path.
TEST_F(FileNameDialogTest, ReplacingAFileIsAskedFirst)
{
    const struct
    {
        int answer;
        bool accepted;
    } cases[] = {{IDNO, false}, {IDYES, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        g_boxes.clear();
        g_answer = c.answer;
        auto dialog = Make(QFileDialog::AcceptSave);
        EXPECT_EQ(Submit(*dialog, "existing"), c.accepted ? Path("existing.zlv") : QString());
        ASSERT_EQ(g_boxes.size(), 1);
        EXPECT_TRUE(g_boxes.front().startsWith("existing.zlv already exists."));
    }
}

// "sub" has no extension, but it must be recognised as a folder before the default suffix could
// turn it into a new file sub.zlv.
TEST_F(FileNameDialogTest, AFolderNameOpensTheFolder)
{
    auto dialog = Make(QFileDialog::AcceptSave);
    EXPECT_EQ(Submit(*dialog, "sub"), QString());
    // canonicalPath resolves symbolic links, so the two sides agree even where the temporary
    // folder is reached through a link.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(Path("sub")).canonicalPath());
    EXPECT_TRUE(g_boxes.isEmpty());
}

// The name as typed is tried as well as the name with the suffix: "noext" opens the file without
// an extension, and dq"uote finds dq"uote.zlv. The quoted wrapped.zlv fails although the unquoted
// file exists.
TEST_F(FileNameDialogTest, OpenFindsTheNamedFileOrSaysItIsMissing)
{
    Touch("dq\"uote.zlv");
    Touch("noext");
    const struct
    {
        const char* typed;
        const char* opened; // empty: stays open with a message
    } cases[] = {
        {"dq\"uote.zlv", "dq\"uote.zlv"},
        {"dq\"uote", "dq\"uote.zlv"}, // the default extension where the name has none
        {"noext", "noext"},
        {"\"wrapped.zlv\"", ""},
        {"nofolder/x.zlv", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        g_boxes.clear();
        auto dialog = Make(QFileDialog::AcceptOpen);
        const QString opened = QString::fromUtf8(c.opened);
        EXPECT_EQ(Submit(*dialog, QString::fromUtf8(c.typed)),
                  opened.isEmpty() ? QString() : Path(opened));
        // A name that is not found raises exactly one box, and a successful one raises none.
        EXPECT_EQ(g_boxes.size(), opened.isEmpty() ? 1 : 0);
    }
}

// A round trip: the full path goes in, the field shows only the file name, and submitting that
// text unchanged gives the same path back.
TEST_F(FileNameDialogTest, TheProposedNameIsShownAsItIs)
{
    for (const char* name : {"dq\"uote.zlv", "\"wrapped.zlv\"", "a\")]b.zlv"}) {
        SCOPED_TRACE(name);
        auto dialog = Make(QFileDialog::AcceptSave);
        dialog->ProposeFile(Path(QString::fromUtf8(name)));
        EXPECT_EQ(NameEdit(*dialog)->text(), QString::fromUtf8(name));
        EXPECT_EQ(Submit(*dialog, NameEdit(*dialog)->text()), Path(QString::fromUtf8(name)));
    }
}

// Qt's dialog writes its history to QtProject.conf when it goes away.
TEST_F(FileNameDialogTest, LeavesNothingInTheSharedQtSettings)
{
    const TempEnvironment& env = m_env;
    const QString shared = env.ConfigHome() + QStringLiteral("/QtProject.conf");
    {
        // The block ends the dialog's life before the checks, because the write they look for
        // would happen in its destructor.
        auto dialog = Make(QFileDialog::AcceptSave);
        dialog->ProposeFile(Path("kept.zlv"));
        Submit(*dialog, "kept");
    }
    EXPECT_FALSE(QFileInfo::exists(shared));
    // Looks for any visible entry and not just the one file, so settings written under another
    // name are caught too.
    EXPECT_EQ(QDir(env.ConfigHome()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
    // Settings made afterwards go where they went before.
    QSettings after(QSettings::NativeFormat, QSettings::UserScope, "org", "app");
    // Guards against a dialog that redirects the settings path for its own use and leaves it
    // redirected for later QSettings objects.
    EXPECT_TRUE(after.fileName().startsWith(env.ConfigHome())) << after.fileName().toStdString();
}

} // namespace
