#include "dialogs/openmyshare.h"

#include "services/svgapplication.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"
#include "support/standin.h"
#include "support/testcertificates.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using ZorbixTest::ScriptedPrompt;
using ZorbixTest::StandIn;

// The fixture's shared design: record 502, type 1.
static const char kCode[] = "QX7P2M";
static const char kPassword[] = "4821";

class tst_OpenMyshare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void passwordIsHidden();
    void emptyFieldsSendNothing_data();
    void emptyFieldsSendNothing();
    void sharedDesignOpens();
    void refusals_data();
    void refusals();
    void cancelClears();

private:
    int openRequests();

    // StandIn is built from a reference to the certificates. Members are destroyed in reverse
    // order, so the certificates outlive the service.
    std::unique_ptr<ZorbixTest::TestCertificates> m_certificates;
    std::unique_ptr<StandIn> m_service;
};

void tst_OpenMyshare::initTestCase()
{
    // The steps depend on each other: the service needs the certificates, login() needs the
    // running service, and the token it returns must be saved before a dialog sends a request.
    m_certificates = std::make_unique<ZorbixTest::TestCertificates>();
    m_service = std::make_unique<StandIn>(*m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    svgApp->resetNetworkManager();
    svgApp->saveToken(m_service->login());
}

// Qt Test calls this before every data row too, so a fault set for one row of refusals() cannot
// leak into the next.
void tst_OpenMyshare::init()
{
    m_service->resetFaults();
    m_service->clearRequestLog();
}

int tst_OpenMyshare::openRequests()
{
    int count = 0;
    // Requests to other paths are skipped. An entry without a path reads as an empty string and is
    // not counted.
    for (const QJsonValue &request : m_service->requestLog())
        if (request[QStringLiteral("path")].toString() == QStringLiteral("/api/template/open"))
            ++count;
    return count;
}

void tst_OpenMyshare::passwordIsHidden()
{
    OpenMyshare dialog;
    QCOMPARE(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("OpenMyshare"));
}

void tst_OpenMyshare::emptyFieldsSendNothing_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::newRow("no password") << kCode << QString();
    QTest::newRow("no code") << QString() << kPassword;
}

void tst_OpenMyshare::emptyFieldsSendNothing()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    ScriptedPrompt prompt;
    OpenMyshare dialog;
    dialog.shareCodeEdit()->setText(code);
    dialog.passwordEdit()->setText(password);
    dialog.confirmButton()->click();
    QCOMPARE(prompt.messages.size(), 1);
    QCOMPARE(prompt.messages.first().text,
             QStringLiteral("Share code or password cannot be empty~"));
    // The message alone would not prove that the dialog stopped before sending.
    QCOMPARE(openRequests(), 0);
}

void tst_OpenMyshare::sharedDesignOpens()
{
    ScriptedPrompt prompt;
    OpenMyshare dialog;
    QSignalSpy sent(&dialog, &OpenMyshare::sendData);
    dialog.show();
    dialog.shareCodeEdit()->setText(QString::fromLatin1(kCode).toLower()); // codes ignore case
    dialog.passwordEdit()->setText(kPassword);
    dialog.confirmButton()->click();
    QCOMPARE(prompt.messages.size(), 0);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().at(0).toInt(), 1);
    QVERIFY(sent.first().at(1).toString().startsWith(m_service->origin()));
    QCOMPARE(sent.first().at(2).toString(), QStringLiteral("Audi A4 bonnet"));
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.shareCodeEdit()->text().isEmpty());
    QVERIFY(dialog.passwordEdit()->text().isEmpty());
    // The open request is expected to be the last one logged. The password travels as a parameter,
    // the saved login token as a header.
    const QJsonObject request = m_service->requestLog().last().toObject();
    QCOMPARE(request.value("params").toObject().value("password").toString(), QString(kPassword));
    QVERIFY(!request.value("headers").toObject().value("token").toString().isEmpty());
}

void tst_OpenMyshare::refusals_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password")
        << QString() << QJsonObject() << "0000" << QStringLiteral("No record found~");
    QTest::newRow("transport failure")
        << "500" << QJsonObject() << kPassword
        << QStringLiteral("Network interruption or a problem loading the drawing, please contact "
                          "customer service!");
    // The reply reports code 1 but carries an array as data. The empty message means that no
    // prompt may appear.
    QTest::newRow("data not an object")
        << "reply" << QJsonObject { { "code", 1 }, { "data", QJsonArray() } } << kPassword
        << QString();
}

void tst_OpenMyshare::refusals()
{
    QFETCH(QString, mode);
    QFETCH(QJsonObject, body);
    QFETCH(QString, password);
    QFETCH(QString, message);
    if (!mode.isEmpty())
        QVERIFY(m_service->setFault(QStringLiteral("/api/template/open"), mode, 0, body));
    ScriptedPrompt prompt;
    OpenMyshare dialog;
    QSignalSpy sent(&dialog, &OpenMyshare::sendData);
    dialog.show();
    dialog.shareCodeEdit()->setText(kCode);
    dialog.passwordEdit()->setText(password);
    dialog.confirmButton()->click();
    QCOMPARE(sent.size(), 0);
    QCOMPARE(prompt.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(prompt.messages.first().text, message);
    // After a refusal the dialog stays open and keeps the code, so the user can correct the entry
    // and try again.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.shareCodeEdit()->text(), QString(kCode));
}

void tst_OpenMyshare::cancelClears()
{
    OpenMyshare dialog;
    dialog.show();
    dialog.shareCodeEdit()->setText(kCode);
    dialog.passwordEdit()->setText(kPassword);
    dialog.cancelButton()->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.shareCodeEdit()->text().isEmpty());
    QVERIFY(dialog.passwordEdit()->text().isEmpty());
    QCOMPARE(openRequests(), 0);
}

ZORBIX_APP_TEST_MAIN(tst_OpenMyshare)
#include "tst_openmyshare.moc"
