/*
 * Turns the argument list into one command record. ParseCommandLine decides for each argument
 * whether it is a flag, strips the leading character and passes it to ParseParam, which sorts it
 * into a flag or a positional value. The command is settled only at the last argument, so flags
 * and file names may come in either order. A record is meant for one pass, since the parameter
 * count and the chosen command are not reset.
 */
#include "platform/desktop/commandlineinfo.h"

#include "platform/resources/resources.h"

void CCommandLineInfo::ParseParam(const QString& pszParam, bool bFlag, bool bLast)
{
    if (bFlag)
        ParseFlag(pszParam);
    else
        ParseNotFlag(pszParam);
    // Must come after the argument itself is stored, because the last one may be the file name or
    // the command flag.
    ParseLast(bLast);
}

// Keep this list in step with ParseFlag: a flag missing here would still work as "-name", but
// "/name" would be taken for a file path. Case counts for the short ones, so "/p" is a flag and
// "/P" a path.
bool CCommandLineInfo::IsKnownFlag(const QString& name)
{
    static const char* const exact[] = {"pt", "p", "dde", "-help", "-version"};
    static const char* const anyCase[] = {"Unregister", "Unregserver", "Embedding", "Automation"};
    for (const char* flag : exact) {
        if (name == QLatin1String(flag))
            return true;
    }
    for (const char* flag : anyCase) {
        if (name.compare(QLatin1String(flag), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void CCommandLineInfo::ParseFlag(const QString& name)
{
    // A later command flag overrides an earlier one: "/p /dde" ends as FileDDE. Embedding and
    // Automation do not come through here, so the file name still decides between new and open.
    auto choose = [this](ShellCommand command) {
        m_nShellCommand = command;
        m_bCommandChosen = true;
    };
    // The short command flags are compared exactly, the long ones ignoring case.
    if (name == QLatin1String("pt"))
        choose(FilePrintTo);
    else if (name == QLatin1String("p"))
        choose(FilePrint);
    else if (name == QLatin1String("dde"))
        choose(FileDDE);
    else if (name.compare(QLatin1String("Unregister"), Qt::CaseInsensitive) == 0 ||
             name.compare(QLatin1String("Unregserver"), Qt::CaseInsensitive) == 0)
        choose(AppUnregister);
    else if (name.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0)
        m_bRunEmbedded = true;
    else if (name.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0)
        m_bRunAutomated = true;
    // "--help" and "--version" arrive as "-help" and "-version" after the
    // first '-'; only these exact spellings count, so "-help" stays ignored.
    else if (name == QLatin1String("-help"))
        m_bShowHelp = true;
    else if (name == QLatin1String("-version"))
        m_bShowVersion = true;
}

void CCommandLineInfo::ParseNotFlag(const QString& param)
{
    // The first parameter names the file; the next three belong to print-to,
    // whether its flag comes before or after them. The rest are ignored.
    switch (m_nParams++) {
    case 0:
        m_strFileName = param;
        break;
    case 1:
        m_strPrinterName = param;
        break;
    case 2:
        m_strDriverName = param;
        break;
    case 3:
        m_strPortName = param;
        break;
    default:
        break;
    }
}

void CCommandLineInfo::ParseLast(bool bLast)
{
    if (!bLast)
        return;
    // With no command flag, "a.txt" gives FileOpen, and "-Embedding" alone gives FileNew.
    if (!m_bCommandChosen)
        m_nShellCommand = m_strFileName.isEmpty() ? FileNew : FileOpen;
    // Extra parameters were stored before the command was certain. For "a.txt lp" the command is
    // FileOpen, so "lp" is dropped here.
    if (m_nShellCommand != FilePrintTo) {
        m_strPrinterName.clear();
        m_strDriverName.clear();
        m_strPortName.clear();
    }
}

QString CCommandLineInfo::UsageText(const QString& programName)
{
    QString text = QStringLiteral("Usage: %1 [FILE]\n"
                                  "       %1 /p FILE\n"
                                  "       %1 /pt FILE PRINTER DRIVER PORT\n"
                                  "       %1 /dde\n"
                                  "       %1 /Unregister\n"
                                  "\n")
                       .arg(programName);
    // What the program makes of FILE is its own to say.
    QString summary;
    // Appended after arg() has run, so a percent sign in the summary is not taken for a
    // placeholder.
    if (AfxLoadString(AFX_IDS_USAGE_SUMMARY, summary))
        text += summary + QLatin1Char('\n');
    return text +
           QStringLiteral("  /p, /pt       open FILE for printing and end\n"
                          "  /dde          show an empty main window and wait for open requests\n"
                          "  /Unregister   remove the file type and the settings, and end\n"
                          "  --help        show this text and end\n"
                          "  --version     show the version and end\n");
}

void ParseCommandLine(const QStringList& args, CCommandLineInfo& info)
{
    // Without arguments the record keeps its default command, new.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // "/home/a.txt" is no known flag and stays whole as a file name, while "-x" is a flag even
        // if unknown and is then ignored.
        const bool bFlag =
            arg.startsWith(QLatin1Char('-')) ||
            (arg.startsWith(QLatin1Char('/')) && CCommandLineInfo::IsKnownFlag(arg.mid(1)));
        const bool bLast = i == args.size() - 1;
        info.ParseParam(bFlag ? arg.mid(1) : arg, bFlag, bLast);
    }
}
