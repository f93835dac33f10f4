#include "support/testenvironment.h"

#include "model/svgconfig.h"
#include "platform/userprompt.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

namespace ZorbixTest {

IsolatedEnvironment::IsolatedEnvironment()
    : m_dir(std::make_unique<QTemporaryDir>())
{
    const QString base = m_dir->path();
    for (const char *sub : { "home", "config", "data", "cache", "runtime" })
        QDir(base).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(base + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(base + QStringLiteral("/cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + QStringLiteral("/runtime")));
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       base + QStringLiteral("/config"));
}

IsolatedEnvironment::~IsolatedEnvironment() = default;

void IsolatedEnvironment::initApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("ZORBIX"));
    QCoreApplication::setApplicationName(QStringLiteral("ZORBIX"));
    QCoreApplication::setApplicationVersion(QStringLiteral("6.7.1"));
    setStartupUnitFactors();
    // A question asked where nobody can answer it fails the test there.
    UserPrompt::setOffThreadQuestionsFatal(true);
}

QString IsolatedEnvironment::root() const
{
    return m_dir->path();
}

QString settingsFilePath()
{
    return QSettings().fileName();
}

void resetSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
    CSVGConfig::setServerSettings(QJsonObject());
    CSVGConfig::setUserInfo(QJsonObject());
}

void setStartupUnitFactors()
{
    CSVGConfig::setUnitFactors(3.7795276641845703, 0.35269999504089355, 1.333039388414818,
                               0.7501653804762278);
}

void resetUnitFactors()
{
    CSVGConfig::setUnitFactors(1.0, 1.0, 1.0, 1.0);
}

} // namespace ZorbixTest
