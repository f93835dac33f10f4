#include "services/networkmanager.h"
#include "support/apptestmain.h"
#include "support/standin.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>

using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

// Blocking calls run a local event loop: a press on what started one must not
// start it again, while waits nobody pressed for leave the operator's input alone.
class tst_InputShield : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void waitStartedBy_data();
    void waitStartedBy();

private:
    TestCertificates m_certificates;
    std::unique_ptr<StandIn> m_service;
};

void tst_InputShield::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
}

void tst_InputShield::waitStartedBy_data()
{
    QTest::addColumn<bool>("press"); // else a timer starts the wait
    QTest::addColumn<int>("pressesDuringWait"); // handled while the call waits

    // A click, the space key and a shortcut of the same window during the wait.
    QTest::newRow("a press") << true << 0;
    QTest::newRow("a timer") << false << 3;
}

void tst_InputShield::waitStartedBy()
{
    QFETCH(bool, press);
    QFETCH(int, pressesDuringWait);

    QVERIFY(m_service->resetFaults());
    QVERIFY(m_service->setFault(QStringLiteral("common/getLayout"), QStringLiteral("slow"), 1500));
    m_service->clearRequestLog();
    NetworkManager network;
    const auto wait = [&] {
        network.syncPost(m_service->apiBase() + QStringLiteral("common/getLayout"), QJsonObject());
    };
    QPushButton button(QStringLiteral("Confirm"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    int presses = 0;
    bool waiting = false;
    QAction action(QStringLiteral("Again"));
    action.setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    button.addAction(&action);
    connect(&action, &QAction::triggered, this, [&] { ++presses; });
    connect(&button, &QPushButton::clicked, this, [&] {
        ++presses;
        if (press && !waiting) {
            waiting = true;
            wait();
        }
    });
    std::unique_ptr<QPushButton> box;
    int boxPresses = 0;
    int pressesSeen = -1;
    QTimer::singleShot(300, this, [&] {
        const int before = presses;
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Space);
        QTest::keyClick(&button, Qt::Key_R, Qt::ControlModifier);
        pressesSeen = presses - before;
        // A box opened meanwhile takes its press.
        box = std::make_unique<QPushButton>(QStringLiteral("OK"));
        connect(box.get(), &QPushButton::clicked, this, [&] { ++boxPresses; });
        box->show();
        QTest::mouseClick(box.get(), Qt::LeftButton);
    });
    if (press)
        QTest::mouseClick(&button, Qt::LeftButton);
    else
        QTimer::singleShot(0, this, wait);
    QTRY_VERIFY(box);
    QCOMPARE(pressesSeen, pressesDuringWait);
    QCOMPARE(boxPresses, 1);
    QTRY_COMPARE(m_service->requestLog().size(), 1);
    // Once the call is over the button works again.
    m_service->resetFaults();
    const int before = presses;
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(presses, before + 1);
}

ZORBIX_APP_TEST_MAIN(tst_InputShield)
#include "tst_inputshield.moc"
