#include "platform/desktop/nativepath.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray Bytes(const char* text)
{
    return QByteArray(text);
}

// Creates an empty file by its bytes, as another program would.
bool Touch(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

TEST(NativePath, EveryByteStringComesBackWhole)
{
    const QByteArray cases[] = {
        Bytes("/tmp/\xff\xfe.zlv"),
        Bytes("/tmp/\xc3\xa9toiles.zlv"), // valid two-byte UTF-8
        Bytes("\xf0\x9f\x8c\x9f stars"),  // valid four-byte UTF-8
        Bytes("\xed\xa0\x80"),            // an encoded surrogate
        Bytes("\xc0\xaf"),                // overlong '/'
        Bytes("\xf4\x90\x80\x80"),        // above U+10FFFF
        Bytes("\xe2\x82"),                // cut short
        Bytes("a\xff\xc3\xa9\xfe"
              "b"), // raw and valid mixed
        Bytes("\xef\xbb\xbf"
              "bom.zlv"),                      // a byte-order mark is a name too
        Bytes("\xef\xbf\xbd\xef\xbf\xbd.zlv"), // U+FFFD itself
        Bytes("tab\there\nnewline"),
    };
    for (const QByteArray& bytes : cases) {
        const QString name = CNativePath::FromNative(bytes);
        EXPECT_EQ(CNativePath::ToNative(name), bytes) << bytes.toHex().constData();
    }

    QRandomGenerator random(15);
    for (int n = 0; n < 5000; ++n) {
        QByteArray bytes(1 + int(random.bounded(12)), '\0');
        for (char& c : bytes)
            c = char(1 + random.bounded(255));
        ASSERT_EQ(CNativePath::ToNative(CNativePath::FromNative(bytes)), bytes)
            << bytes.toHex().constData();
    }
}

TEST(NativePath, ValidUtf8ReadsAsQtReadsIt)
{
    for (const char* text :
         {"/home/ann/a.zlv", "/tmp/\xc3\xa9toiles.zlv", "\xf0\x9f\x8c\x9f", "\xef\xbf\xbd",
          // U+74CF4: its low surrogate, U+DCF4, is also how a kept byte 0xF4 looks.
          "\xf1\xb4\xb3\xb4"}) {
        EXPECT_EQ(CNativePath::FromNative(Bytes(text)), QString::fromUtf8(text)) << text;
        EXPECT_FALSE(CNativePath::HasRawBytes(QString::fromUtf8(text)));
    }
    // Except that a leading byte-order mark, which Qt drops, stays part of the name.
    EXPECT_EQ(CNativePath::FromNative(Bytes("\xef\xbb\xbf"
                                            "a")),
              QStringLiteral("\uFEFFa"));
}

TEST(NativePath, RawBytesAreNotTheirLookAlike)
{
    const QString raw = CNativePath::FromNative(Bytes("\xff\xfe.zlv"));
    const QString lookAlike = QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd.zlv");
    EXPECT_NE(raw, lookAlike);
    EXPECT_TRUE(CNativePath::HasRawBytes(raw));
    // People see the replacement characters; the name keeps its bytes.
    EXPECT_EQ(CNativePath::Display(raw), lookAlike);
}

TEST(NativePath, NamesNoFileCanHaveAreRefused)
{
    EXPECT_TRUE(CNativePath::ToNative(QStringLiteral("/tmp/a") + QChar(0) + "b").isEmpty());
    // Lone surrogates that no byte stands for.
    EXPECT_TRUE(CNativePath::ToNative(QString(QChar(0xD800)) + "x").isEmpty());
    EXPECT_TRUE(CNativePath::ToNative(QString(QChar(0xDC10))).isEmpty());
    EXPECT_EQ(CNativePath::Display(QString(QChar(0xD800))), QString(QChar::ReplacementCharacter));
}

TEST(NativePath, LooksAtTheFileTheBytesName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray raw = folder + "/\xff\xfe.zlv";
    const QString name = CNativePath::FromNative(raw);
    // Only the look-alike exists at first: the raw name must not find it.
    ASSERT_TRUE(Touch(folder + "/\xef\xbf\xbd\xef\xbf\xbd.zlv"));
    EXPECT_FALSE(CNativePath::Exists(name));
    ASSERT_TRUE(Touch(raw));
    EXPECT_TRUE(CNativePath::IsFile(name));
    EXPECT_FALSE(CNativePath::IsDir(name));

    const QByteArray link = folder + "/\xfe-link.zlv";
    ASSERT_EQ(::symlink(raw.constData(), link.constData()), 0);
    EXPECT_TRUE(CNativePath::IsSymLink(CNativePath::FromNative(link)));
    EXPECT_EQ(CNativePath::ToNative(CNativePath::Canonical(CNativePath::FromNative(link))),
              QFile::encodeName(QDir(dir.path()).canonicalPath()) + "/\xff\xfe.zlv");
}

TEST(NativePath, RelativeNamesStartInTheWorkingFolderAsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + "/\xfe";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof previous));
    ASSERT_EQ(::chdir(folder.constData()), 0);
    const QString absolute = CNativePath::Absolute(QStringLiteral("./a/../b.zlv"));
    EXPECT_EQ(::chdir(previous), 0);
    char resolved[4096];
    ASSERT_TRUE(::realpath(folder.constData(), resolved));
    EXPECT_EQ(CNativePath::ToNative(absolute), QByteArray(resolved) + "/b.zlv");
}

} // namespace
