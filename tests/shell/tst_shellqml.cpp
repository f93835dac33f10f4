#include "tst_shellqml_doubles.h"

#include "platform/secretstore.h"
#include "services/servicetls.h"
#include "services/trans.h"
#include "shell/qmlsecrets.h"
#include "shell/shellqml.h"
#include "support/apptestmain.h"
#include "support/standin.h"
#include "support/testcertificates.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QtQuickTest>

StandInControl::StandInControl(ZorbixTest::StandIn &standIn, QObject *parent)
    : QObject(parent)
    , m_standIn(standIn)
{
}

QString StandInControl::apiBase() const
{
    return m_standIn.apiBase();
}

bool StandInControl::setFault(const QString &path, const QString &mode, const QVariant &body,
                              int ms)
{
    // A body that cannot be turned into a map, such as undefined or a number, becomes an empty
    // JSON object.
    return m_standIn.setFault(path, mode, ms, QJsonObject::fromVariantMap(body.toMap()));
}

bool StandInControl::resetFaults()
{
    return m_standIn.resetFaults();
}

QVariantList StandInControl::requestLog()
{
    return m_standIn.requestLog().toVariantList();
}

void StandInControl::clearRequestLog()
{
    m_standIn.clearRequestLog();
}

QString StandInControl::login(const QString &account, const QString &password)
{
    return m_standIn.login(account, password);
}

void StandInControl::writeServiceConfig(const QVariantMap &extra)
{
    m_standIn.writeServiceConfig(extra);
}

QString TestHelper::settingsText() const
{
    QFile file(ZorbixTest::settingsFilePath());
    // A file that cannot be opened reads as empty text, so a test cannot tell it from an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestHelper::resetSettings()
{
    ZorbixTest::resetSettings();
}

void TestHelper::setSetting(const QString &key, const QString &value)
{
    // The temporary QSettings is destroyed at the end of this statement, which writes the value
    // out instead of leaving it pending for the event loop.
    QSettings().setValue(key, value);
}

QString TestHelper::secret(const QString &key) const
{
    return SecretStore::current().value(key);
}

void TestHelper::setSecret(const QString &key, const QString &value)
{
    if (value.isEmpty())
        SecretStore::current().remove(key);
    else
        SecretStore::current().setValue(key, value);
}

void TestHelper::clearOpenedUrls()
{
    m_openedUrls.clear();
    emit openedUrlsChanged();
}

void TestHelper::setRequestTimes(int overallMs, int idleMs, int headerMs)
{
    // Assignment alone would construct the new ScopedTimes while the old one still lived and
    // destroy the old one last. Resetting first keeps the two from overlapping.
    m_times.reset();
    m_times = std::make_unique<ReplyLimit::ScopedTimes>(
        ReplyLimit::Times { overallMs, idleMs, headerMs });
}

void TestHelper::clearRequestTimes()
{
    m_times.reset();
}

void TestHelper::openUrl(const QUrl &url)
{
    m_openedUrls.append(url.toString());
    emit openedUrlsChanged();
}

void TestHelper::engineQuit()
{
    ++m_quitCount;
    emit quitCountChanged();
}

// Gives every test file's engine the context the program gives the shell,
// with recording doubles in place of the main window, the view, the buttons
// and the shell's window.
class ShellTestSetup : public QObject
{
    Q_OBJECT

public:
    explicit ShellTestSetup(ZorbixTest::StandIn &standIn)
        : m_control(standIn)
    {
    }

public slots:
    // Qt Quick Test finds this slot by name through the meta object, so its name and its argument
    // must stay as they are.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // The test file is not loaded yet at this point, so the import path and the properties are
        // there for its first import and binding.
        engine->addImportPath(QStringLiteral("qrc:/"));
        ShellQml::limitReplies(engine);
        QQmlContext *context = engine->rootContext();
        // The context takes no ownership of these objects. They are members of the setup, which
        // main keeps until the run has returned.
        context->setContextProperty(QStringLiteral("trans"), &m_trans);
        context->setContextProperty(QStringLiteral("mw"), &m_mainWindow);
        context->setContextProperty(QStringLiteral("view"), &m_view);
        context->setContextProperty(QStringLiteral("databtn"), &m_dataButton);
        context->setContextProperty(QStringLiteral("databtn1"), &m_designButton);
        context->setContextProperty(QStringLiteral("appShell"), &m_shell);
        context->setContextProperty(QStringLiteral("standIn"), &m_control);
        context->setContextProperty(QStringLiteral("testHelper"), &m_helper);
        context->setContextProperty(QStringLiteral("secrets"), &m_secrets);
        context->setContextProperty(QStringLiteral("$backPath"),
                                    QStringLiteral("qrc:/images/bg.jpg"));
        // Every engine is connected to the same helper and nothing sets quitCount back, so a test
        // has to compare it with an earlier reading.
        QObject::connect(engine, &QQmlEngine::quit, &m_helper, &TestHelper::engineQuit);
        // URL handlers belong to the process, not to the engine; a later engine just sets the same
        // ones again. The slot is given by name, so openUrl must stay a slot that takes one QUrl.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_helper, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_helper, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_helper, "openUrl");
        context->setContextProperty(QStringLiteral("$api"), m_control.apiBase());
        context->setContextProperty(QStringLiteral("$admin_id"), 260);
        context->setContextProperty(QStringLiteral("$appVersion"), QStringLiteral("6.7.1"));
    }

private:
    StandInControl m_control;
    TestHelper m_helper;
    QmlSecrets m_secrets;
    Trans m_trans;
    RecordingObject m_mainWindow;
    RecordingObject m_view;
    RecordingObject m_dataButton;
    RecordingObject m_designButton;
    RecordingObject m_shell;
};

int main(int argc, char **argv)
{
    // Page times are local times; a fixed zone makes them known texts.
    qputenv("TZ", "UTC");
    // The environment and the service configuration are set before SVGApplication is constructed,
    // so that it already sees them; initApplication follows once the application exists.
    ZorbixTest::IsolatedEnvironment environment;
    ZorbixTest::isolateServiceConfig(environment);
    // The program's application object: it tells a blocking call whether a
    // press started it.
    SVGApplication app(argc, argv);
    environment.initApplication();
    ZorbixTest::TestCertificates certificates;
    ZorbixTest::StandIn standIn(certificates);
    if (!standIn.start()) {
        qCritical("stand-in: %s", qPrintable(standIn.errorString()));
        return 1;
    }
    installServiceCaCertificates();
    ShellQml::initResources();
    ShellQml::registerTypes();
    ShellTestSetup setup(standIn);
    return quick_test_main_with_setup(argc, argv, "shell", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_shellqml.moc"
