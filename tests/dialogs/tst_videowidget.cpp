#include "dialogs/videowidget.h"

#include "services/svgapplication.h"
#include "support/apptestmain.h"
#include "support/standin.h"
#include "support/testcertificates.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using ZorbixTest::StandIn;

// Records the pages handed to the desktop instead of starting a browser.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QStringList opened;

public slots:
    void open(const QUrl &url) { opened.append(url.toString()); }
};

class tst_VideoWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tilesInListOrder_data();
    void tilesInListOrder();
    void tileOpensOnlyWebPages_data();
    void tileOpensOnlyWebPages();
    void requestFields();

private:
    QJsonArray videos(int count) const;

    // Declared before m_service, which is built from it: members are destroyed in reverse order,
    // so the service goes first.
    std::unique_ptr<ZorbixTest::TestCertificates> m_certificates;
    std::unique_ptr<StandIn> m_service;
    UrlRecorder m_recorder;
};

void tst_VideoWidget::initTestCase()
{
    m_certificates = std::make_unique<ZorbixTest::TestCertificates>();
    m_service = std::make_unique<StandIn>(*m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    // requestFields expects this very key back as the "apikey" parameter.
    m_service->writeServiceConfig({ { QStringLiteral("CmsApiKey"), QStringLiteral("vantorcut") } });
    svgApp->resetNetworkManager();
    svgApp->saveToken(m_service->login());
    // The file and javascript schemes are routed here too, so a tile that passed such an address
    // on would show up in the recorder instead of reaching the desktop.
    for (const char *scheme : { "http", "https", "file", "javascript" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_recorder, "open");
}

void tst_VideoWidget::init()
{
    m_service->resetFaults();
    m_service->clearRequestLog();
    m_recorder.opened.clear();
}

QJsonArray tst_VideoWidget::videos(int count) const
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject {
            { "title", QStringLiteral("Video %1").arg(i) },
            { "image", m_service->url(QStringLiteral("/storage/video/loading.png")) },
            { "share_url", QStringLiteral("https://videos.example/%1.html").arg(i) } });
    return list;
}

void tst_VideoWidget::tilesInListOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("twenty") << 20;
}

void tst_VideoWidget::tilesInListOrder()
{
    QFETCH(int, count);
    QVERIFY(m_service->setFault(QStringLiteral("/addons/cms/api/arclist"), QStringLiteral("reply"),
                                0, QJsonObject { { "code", 1 }, { "data", videos(count) } }));
    VideoWidget window;
    // The spy is attached after the window is built, so the test relies on the signal coming
    // later, out of the event loop that wait() runs.
    QSignalSpy loaded(&window, &VideoWidget::listLoaded);
    QVERIFY(loaded.wait(15000));
    const QList<VideoItemWidget *> tiles = window.tiles();
    QCOMPARE(tiles.size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(tiles.at(i)->titleLabel()->text(), QStringLiteral("Video %1").arg(i));
        QCOMPARE(tiles.at(i)->size(), QSize(300, 250));
    }
    QCOMPARE(window.windowTitle(), QStringLiteral("Video"));
}

void tst_VideoWidget::tileOpensOnlyWebPages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://videos.example/a.html" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("none") << QString() << false;
}

void tst_VideoWidget::tileOpensOnlyWebPages()
{
    QFETCH(QString, page);
    QFETCH(bool, opened);
    VideoItemWidget tile(m_service->url(QStringLiteral("/storage/video/loading.png")),
                         QStringLiteral("Tile"), page);
    QTest::mouseClick(&tile, Qt::LeftButton);
    // Counting catches both errors: a refused page must leave the list empty, and a web page must
    // be opened once, not twice.
    QCOMPARE(m_recorder.opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(m_recorder.opened.first(), page);
    QTest::mouseClick(&tile, Qt::RightButton);
    QCOMPARE(m_recorder.opened.size(), opened ? 1 : 0);
}

void tst_VideoWidget::requestFields()
{
    VideoWidget window;
    QSignalSpy loaded(&window, &VideoWidget::listLoaded);
    QVERIFY(loaded.wait(15000));
    QCOMPARE(window.tiles().size(), 2); // the stand-in's list
    // init emptied the log, so the first entry is the first request made since this test began.
    const QJsonObject request = m_service->requestLog().first().toObject();
    QCOMPARE(request.value("path").toString(), QStringLiteral("/addons/cms/api/arclist"));
    const QJsonObject params = request.value("params").toObject();
    QCOMPARE(params.value("apikey").toString(), QStringLiteral("vantorcut"));
    QCOMPARE(params.value("model").toString(), QStringLiteral("video"));
    QCOMPARE(params.value("channel").toInt(), 20);
    QCOMPARE(params.value("limit").toInt(), 1000);
    QVERIFY(!request.value("headers").toObject().value("token").toString().isEmpty());
    QCOMPARE(videoListParameters().first().first, QStringLiteral("apikey"));
}

ZORBIX_APP_TEST_MAIN(tst_VideoWidget)
#include "tst_videowidget.moc"
