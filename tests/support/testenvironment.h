#pragma once

#include "platform/secretstore.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace ZorbixTest {

// Keeps a test away from the user's settings and home: HOME, the XDG folders
// and the settings file all live in a temporary folder removed at exit, and
// secrets go to a memory store, never to the desktop keyring.
class IsolatedEnvironment
{
public:
    IsolatedEnvironment();
    ~IsolatedEnvironment();
    // Called once the application object exists.
    void initApplication();
    QString root() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    MemorySecretStore m_secrets;
    SecretStore::Override m_secretsInUse { m_secrets };
};

// The settings file in use by the test (INI, organisation and application "ZORBIX").
QString settingsFilePath();
// Empties the settings file and the server layer of the settings store.
void resetSettings();
// The unit factors as start-up sets them.
void setStartupUnitFactors();
// The unit factors as they are before start-up (all 1.0).
void resetUnitFactors();

} // namespace ZorbixTest

// Like QTEST_MAIN, inside an isolated environment with start-up's unit factors.
#define ZORBIX_TEST_MAIN(TestObject)                                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        ZorbixTest::IsolatedEnvironment environment;                                               \
        QApplication app(argc, argv);                                                              \
        environment.initApplication();                                                             \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
