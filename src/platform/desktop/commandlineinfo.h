#pragma once
// The program's command line, parsed into one record the application then
// carries out. Parsing is pure: it looks at nothing but the arguments.

#include <QString>
#include <QStringList>

class CCommandLineInfo
{
public:
    enum ShellCommand {
        FileNew = 0,
        FileOpen = 1,
        FilePrint = 2,
        FilePrintTo = 3,
        FileDDE = 4,
        AppUnregister = 5,
        FileNothing = -1,
    };

    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;

    // One argument: bFlag when it began with '-' or '/' (pszParam is then the
    // rest of it), bLast for the last argument, which settles the command.
    virtual void ParseParam(const QString& pszParam, bool bFlag, bool bLast);

    // Whether name is one of the flags this record acts on (without the
    // leading '-' or '/').
    static bool IsKnownFlag(const QString& name);

    // A short usage text for --help, naming the program as given; the
    // program's string AFX_IDS_USAGE_SUMMARY says what a plain start does.
    static QString UsageText(const QString& programName);

    ShellCommand m_nShellCommand = FileNew;
    QString m_strFileName;
    QString m_strPrinterName;
    QString m_strDriverName;
    QString m_strPortName;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    // The two options Linux users expect; the program prints and ends.
    bool m_bShowHelp = false;
    bool m_bShowVersion = false;

private:
    void ParseFlag(const QString& name);
    void ParseNotFlag(const QString& param);
    void ParseLast(bool bLast);

    bool m_bCommandChosen = false;
    int m_nParams = 0;
};

// args: the program's arguments after the program name. An argument that
// begins with '-' is a flag. One that begins with '/' is a flag only when it
// names a known flag: otherwise it is an absolute path, as a file manager or
// a launcher passes it here.
void ParseCommandLine(const QStringList& args, CCommandLineInfo& info);
