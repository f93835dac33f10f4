#include "tst_shellqml_doubles.h"

#include "services/servicetls.h"
#include "services/trans.h"
#include "shell/shellqml.h"
#include "support/standin.h"
#include "support/testcertificates.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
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

bool StandInControl::setFault(const QString &path, const QString &mode, const QVariant &body)
{
    return m_standIn.setFault(path, mode, 0, QJsonObject::fromVariantMap(body.toMap()));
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

// Gives every test file's engine the context the program gives the shell,
// with recording doubles in place of the main window, the view and the buttons.
class ShellTestSetup : public QObject
{
    Q_OBJECT

public:
    explicit ShellTestSetup(ZorbixTest::StandIn &standIn)
        : m_control(standIn)
    {
    }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("trans"), &m_trans);
        context->setContextProperty(QStringLiteral("mw"), &m_mainWindow);
        context->setContextProperty(QStringLiteral("view"), &m_view);
        context->setContextProperty(QStringLiteral("databtn"), &m_dataButton);
        context->setContextProperty(QStringLiteral("databtn1"), &m_designButton);
        context->setContextProperty(QStringLiteral("standIn"), &m_control);
        context->setContextProperty(QStringLiteral("$api"), m_control.apiBase());
        context->setContextProperty(QStringLiteral("$admin_id"), 260);
        context->setContextProperty(QStringLiteral("$appVersion"), QStringLiteral("6.7.1"));
    }

private:
    StandInControl m_control;
    Trans m_trans;
    RecordingObject m_mainWindow;
    RecordingObject m_view;
    RecordingObject m_dataButton;
    RecordingObject m_designButton;
};

int main(int argc, char **argv)
{
    // Page times are local times; a fixed zone makes them known texts.
    qputenv("TZ", "UTC");
    ZorbixTest::IsolatedEnvironment environment;
    QApplication app(argc, argv);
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
