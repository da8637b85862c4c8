#pragma once
// What the fuzz targets share: a Qt application object made once, and the
// ways raw bytes become the strings the program is given.

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken rule ends the run with the rule named, for the fuzzer to keep the
// input that broke it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

// Made on the first input and kept: creating one per input would cost more
// than the code under test.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "zelvi-fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Bytes as the system hands over arguments and file names.
inline QString Decoded(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}

// The input cut at each separator byte, each piece decoded.
inline QStringList Split(const QByteArray& bytes, char separator)
{
    QStringList parts;
    for (const QByteArray& part : bytes.split(separator))
        parts.append(Decoded(part));
    return parts;
}

} // namespace fuzz
