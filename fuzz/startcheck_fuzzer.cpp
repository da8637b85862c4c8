// The platform a start asks Qt for, from the arguments (split at NUL bytes
// as the system passes them) and QT_QPA_PLATFORM (the first piece): every
// name is one plugin's, without options, and "-platform" wins.

#include "fuzzinput.h"

#include "platform/present/startcheck.h"

#include <QtGlobal>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<QByteArray> pieces = fuzz::Bytes(data, size).split('\0');
    qputenv("QT_QPA_PLATFORM", pieces.takeFirst());
    const QList<QByteArray> args = QList<QByteArray>{"zelvi"} + pieces;
    const QList<QByteArray> platforms = CStartCheck::RequestedPlatforms(args);
    for (const QByteArray& name : platforms) {
        FUZZ_CHECK(!name.isEmpty() && name == name.trimmed() && name == name.toLower());
        FUZZ_CHECK(!name.contains(';') && !name.contains(':'));
    }
    // The last "-platform NAME" is the one Qt takes, whatever the environment.
    QByteArray asked;
    bool given = false;
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "-platform" || args[i] == "--platform") {
            asked = args[i + 1];
            given = true;
        }
    }
    if (given && !asked.contains(';') && !asked.contains(':') && !asked.trimmed().isEmpty())
        FUZZ_CHECK(platforms == QList<QByteArray>{asked.trimmed().toLower()});
    return 0;
}
