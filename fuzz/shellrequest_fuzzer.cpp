// The shell's requests: Execute strings, the URI lists of Open and the
// activation tokens of their platform data, as the bus hands them over. The
// first byte chooses which; the rest is the text (for Open: URIs one a line).

#include "fuzzinput.h"

#include "platform/desktop/nativepath.h"
#include "platform/desktop/shellopenhandler.h"
#include "platform/desktop/shellopenserver.h"

#include <QSet>

namespace {

class Handler : public IShellOpenHandler
{
public:
    bool IsMainWindowEnabled() override { return true; }
    void OnShellOpen(const std::vector<CShellOpenName>& names, const QByteArray&) override
    {
        for (const CShellOpenName& name : names)
            (name.kind == CFileUri::Local ? opened : refused).append(name.name);
    }
    void OnShellPrint(const QString& path) override { printed.append(path); }
    void OnActivate(const QByteArray&) override {}
    QStringList opened;
    QStringList refused;
    QStringList printed;
};

// A request read back must be what the input began with, field for field.
void CheckRequest(const QString& text)
{
    const CShellOpenServer::Request r = CShellOpenServer::ParseRequest(text);
    if (r.kind == CShellOpenServer::Request::None)
        return;
    // Tabs and newlines may be part of a name; the handler judges the rest.
    FUZZ_CHECK(!r.path.isEmpty());
    const QLatin1String q("\",\"");
    QString rebuilt;
    switch (r.kind) {
    case CShellOpenServer::Request::Open:
        rebuilt = QStringLiteral("[open(\"") + r.path;
        break;
    case CShellOpenServer::Request::Print:
        rebuilt = QStringLiteral("[print(\"") + r.path;
        break;
    default:
        rebuilt =
            QStringLiteral("[printto(\"") + r.path + q + r.printer + q + r.driver + q + r.port;
        // The last three fields hold no separator of their own.
        FUZZ_CHECK(!r.printer.contains(q) && !r.driver.contains(q) && !r.port.contains(q));
        break;
    }
    rebuilt += QStringLiteral("\")]");
    FUZZ_CHECK(text.startsWith(rebuilt));
    // The command ends at the first closing after its opening.
    FUZZ_CHECK(!r.path.contains(QLatin1String("\")]")));
}

void CheckOpen(const QStringList& uris)
{
    static Handler handler;
    static CShellOpenServer server(handler);
    handler.opened.clear();
    handler.refused.clear();
    FUZZ_CHECK(server.Open(uris, {}));
    for (int i = 0; i < 100000 && server.GetPendingCount() > 0; ++i)
        QCoreApplication::processEvents();
    FUZZ_CHECK(server.GetPendingCount() == 0);
    // Each URI is opened or refused by name, once however often it came.
    FUZZ_CHECK(handler.opened.size() + handler.refused.size() ==
               QSet<QString>(uris.begin(), uris.end()).size());
    // What is opened is an absolute name the system can take, bytes and all.
    for (const QString& path : handler.opened) {
        const QByteArray native = CNativePath::ToNative(path);
        FUZZ_CHECK(native.startsWith('/') && !native.contains('\0'));
        FUZZ_CHECK(CNativePath::FromNative(native) == path);
    }
}

// A token is used only as plain text that a window property and a startup
// message carry unchanged.
void CheckToken(const QString& text)
{
    const QByteArray token =
        CShellOpenServer::ActivationToken({{QStringLiteral("activation-token"), text}});
    FUZZ_CHECK(token.size() <= CShellOpenServer::kMaxTokenLength);
    for (char c : token)
        FUZZ_CHECK(c > ' ' && c < 0x7f && c != '"' && c != '\\');
    FUZZ_CHECK(token.isEmpty() || QString::fromLatin1(token) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::EnsureApplication();
    const QByteArray rest = fuzz::Bytes(data + 1, size - 1);
    if (data[0] & 1)
        CheckOpen(QString::fromUtf8(rest).split(QLatin1Char('\n')));
    else if (data[0] & 2)
        CheckToken(QString::fromUtf8(rest));
    else
        CheckRequest(QString::fromUtf8(rest));
    return 0;
}
