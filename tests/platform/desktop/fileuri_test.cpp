/*
 * Checks which URIs CFileUri::Parse accepts as files of this machine and how it sorts the rest
 * into other hosts, other schemes and invalid input. A table drives one parameterised test, which
 * compares accepted paths as native bytes and expects refused ones to leave the output alone. The
 * machine's own host name is known only at run time, so it has a separate test.
 */
#include "platform/desktop/fileuri.h"
#include "platform/desktop/nativepath.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

// One row of the table. The path stays empty in rows that are not Local, where it is not compared.
struct UriCase
{
    const char* name;
    QString uri;
    CFileUri::Kind kind;
    QByteArray path = {}; // the bytes of the local name
};

class FileUriTable : public ::testing::TestWithParam<UriCase>
{
};

TEST_P(FileUriTable, NamesOnlyFilesOfThisMachine)
{
    const UriCase& c = GetParam();
    // A marker value: if Parse wrote to the output before refusing a URI, the text would no longer
    // match.
    QString path = QStringLiteral("untouched");
    EXPECT_EQ(CFileUri::Parse(c.uri, &path), c.kind);
    if (c.kind == CFileUri::Local)
        EXPECT_EQ(CNativePath::ToNative(path), c.path);
    else
        EXPECT_EQ(path, QStringLiteral("untouched"));
}

const UriCase kUris[] = {
    {"NoHost", "file:///home/ann/a.zlv", CFileUri::Local, "/home/ann/a.zlv"},
    {"Localhost", "file://localhost/home/ann/a.zlv", CFileUri::Local, "/home/ann/a.zlv"},
    {"LocalhostAnyCase", "file://LocalHost/a.zlv", CFileUri::Local, "/a.zlv"},
    {"Escaped", "file:///home/u/My%20Stars%20%C3%BC.zlv", CFileUri::Local,
     "/home/u/My Stars \xc3\xbc.zlv"},
    {"BytesThatAreNoUtf8", "file:///tmp/%FF%FE.zlv", CFileUri::Local, "/tmp/\xff\xfe.zlv"},
    {"TabAndNewline", "file:///tmp/a%09b%0A.zlv", CFileUri::Local, "/tmp/a\tb\n.zlv"},
    {"OtherHost", "file://otherhost/etc/x", CFileUri::OtherHost},
    {"Samba", "smb://server/share/a.zlv", CFileUri::OtherScheme},
    {"Web", "https://example.org/a.zlv", CFileUri::OtherScheme},
    {"BarePath", "/tmp/a.zlv", CFileUri::Invalid},
    {"Relative", "file:a.zlv", CFileUri::Invalid},
    {"Nul", "file:///tmp/a.zlv%00.txt", CFileUri::Invalid},
    {"EscapedSlash", "file:///tmp/a%2Fb.zlv", CFileUri::Invalid},
    {"Query", "file:///tmp/a.zlv?x=1", CFileUri::Invalid},
    {"Fragment", "file:///tmp/a.zlv#b", CFileUri::Invalid},
    {"UserAndPort", "file://ann@localhost:21/a.zlv", CFileUri::Invalid},
    {"Malformed", "file:///tmp/a%zz.zlv", CFileUri::Invalid},
    {"Empty", "", CFileUri::Invalid},
};

// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Uris, FileUriTable, ::testing::ValuesIn(kUris),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileUri, ThisMachinesOwnNameIsLocal)
{
    const QString self = QSysInfo::machineHostName();
    ASSERT_FALSE(self.isEmpty());
    QString path;
    EXPECT_EQ(CFileUri::Parse(QStringLiteral("file://%1/tmp/a.zlv").arg(self), &path),
              CFileUri::Local);
    EXPECT_EQ(path, QStringLiteral("/tmp/a.zlv"));
    // One extra letter must make it a foreign host, so a match on the beginning of the name is not
    // enough.
    EXPECT_FALSE(CFileUri::IsThisHost(self + QStringLiteral("x")));
}

} // namespace
