// The command line against a model of its rules written apart from the
// parser: arguments split at NUL bytes as the system passes them.

#include "fuzzinput.h"

#include "platform/desktop/commandlineinfo.h"

namespace {

// The outcome the model predicts for one argument list, compared field by field with what the
// parser filled in. `params` keeps the arguments that are not flags in their order, since position
// decides their meaning.
struct Expected
{
    int command = CCommandLineInfo::FileNew;
    // Set once a flag picks a command, so that Model() does not then derive one from the
    // parameters.
    bool chosen = false;
    QStringList params;
    bool embedded = false, automated = false, help = false, version = false;
};

bool Is(const QString& name, const char* flag, bool anyCase)
{
    return name.compare(QLatin1String(flag), anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive) ==
           0;
}

// Whether '/'-argument names a flag: otherwise it is an absolute path.
bool Known(const QString& name)
{
    // Names arrive without their first character, so "-help" here stands for "/-help", and in
    // Flag() for "--help" too.
    for (const char* flag : {"pt", "p", "dde", "-help", "-version"}) {
        if (Is(name, flag, false))
            return true;
    }
    for (const char* flag : {"Unregister", "Unregserver", "Embedding", "Automation"}) {
        if (Is(name, flag, true))
            return true;
    }
    return false;
}

void Flag(const QString& name, Expected& e)
{
    // A later command flag replaces an earlier one: "-p -dde" ends as FileDDE.
    auto choose = [&](int command) {
        e.command = command;
        e.chosen = true;
    };
    if (Is(name, "pt", false))
        choose(CCommandLineInfo::FilePrintTo);
    else if (Is(name, "p", false))
        choose(CCommandLineInfo::FilePrint);
    else if (Is(name, "dde", false))
        choose(CCommandLineInfo::FileDDE);
    else if (Is(name, "Unregister", true) || Is(name, "Unregserver", true))
        choose(CCommandLineInfo::AppUnregister);
    else if (Is(name, "Embedding", true))
        e.embedded = true;
    else if (Is(name, "Automation", true))
        e.automated = true;
    else if (Is(name, "-help", false))
        e.help = true;
    else if (Is(name, "-version", false))
        e.version = true;
}

Expected Model(const QStringList& args)
{
    Expected e;
    for (const QString& arg : args) {
        const bool dash = !arg.isEmpty() && arg[0] == QLatin1Char('-');
        // "/p" is a flag but "/tmp/a" a parameter. A leading dash needs no such test: "-foo" goes
        // to Flag(), matches nothing there and is dropped.
        const bool slash = !arg.isEmpty() && arg[0] == QLatin1Char('/') && Known(arg.mid(1));
        if (dash || slash)
            Flag(arg.mid(1), e);
        else
            e.params.append(arg);
    }
    // "-Embedding" alone leaves no parameter, so value(0) is empty and the command FileNew; an
    // empty first parameter gives the same, whatever follows it.
    if (!args.isEmpty() && !e.chosen)
        e.command =
            e.params.value(0).isEmpty() ? CCommandLineInfo::FileNew : CCommandLineInfo::FileOpen;
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList args;
    if (size > 0)
        args = fuzz::Split(fuzz::Bytes(data, size), '\0');
    CCommandLineInfo info;
    ParseCommandLine(args, info);
    const Expected e = Model(args);
    // Parameters 1 to 3 count only when printing to a named printer. value() gives an empty string
    // past the end, so "-pt a" expects file "a" and an empty printer, driver and port.
    const bool printTo = info.m_nShellCommand == CCommandLineInfo::FilePrintTo;
    FUZZ_CHECK(info.m_nShellCommand == e.command);
    FUZZ_CHECK(info.m_strFileName == e.params.value(0));
    FUZZ_CHECK(info.m_strPrinterName == (printTo ? e.params.value(1) : QString()));
    FUZZ_CHECK(info.m_strDriverName == (printTo ? e.params.value(2) : QString()));
    FUZZ_CHECK(info.m_strPortName == (printTo ? e.params.value(3) : QString()));
    FUZZ_CHECK(info.m_bRunEmbedded == e.embedded && info.m_bRunAutomated == e.automated);
    FUZZ_CHECK(info.m_bShowHelp == e.help && info.m_bShowVersion == e.version);
    return 0;
}
