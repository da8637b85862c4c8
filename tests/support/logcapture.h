#pragma once
// What the code under test says through its logging categories, caught
// instead of printed while one of these is alive.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>
#include <vector>

// What the program says on standard error, by logging category.
class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::Handle)) { s_lines.clear(); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList Lines(const char* category)
    {
        QStringList lines;
        for (const auto& [cat, text] : s_lines)
            if (cat == category)
                lines << text;
        return lines;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        s_lines.emplace_back(QByteArray(context.category), text);
    }
    static inline std::vector<std::pair<QByteArray, QString>> s_lines;
    QtMessageHandler m_previous;
};
