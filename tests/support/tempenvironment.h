#pragma once
// A private home for one test: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point
// into a temporary folder, and QSettings is pointed there too (its own paths
// are fixed at its first use in a process, so the environment alone is not
// enough when a developer runs the whole binary).

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

class TempEnvironment
{
public:
    TempEnvironment()
    {
        EXPECT_TRUE(m_dir.isValid());
        Set("HOME", Home());
        Set("XDG_CONFIG_HOME", ConfigHome());
        Set("XDG_DATA_HOME", DataHome());
        QDir().mkpath(ConfigHome());
        QDir().mkpath(DataHome());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ConfigHome());
    }
    ~TempEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name.c_str());
            else
                qputenv(name.c_str(), value);
        }
    }
    TempEnvironment(const TempEnvironment&) = delete;
    TempEnvironment& operator=(const TempEnvironment&) = delete;

    void Set(const char* name, const QString& value)
    {
        if (m_saved.find(name) == m_saved.end())
            m_saved[name] = qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray();
        qputenv(name, value.toUtf8());
    }
    void Unset(const char* name)
    {
        if (m_saved.find(name) == m_saved.end())
            m_saved[name] = qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray();
        qunsetenv(name);
    }

    QString Home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString ConfigHome() const { return m_dir.path() + QStringLiteral("/config"); }
    QString DataHome() const { return m_dir.path() + QStringLiteral("/data"); }

private:
    QTemporaryDir m_dir;
    std::map<std::string, QByteArray> m_saved;
};
