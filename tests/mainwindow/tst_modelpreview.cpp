#include "canvas/svgview.h"
#include "mainwindow/imageviewer.h"
#include "mainwindow/mainframe.h"
#include "model/svgconfig.h"
#include "services/blockingdownload.h"
#include "support/apptestmain.h"
#include "support/standin.h"

#include <QDockWidget>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QListWidget>

#include <memory>

using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

namespace {

const QString kCode = QStringLiteral("tpl/AUD-A4-20B");

QColor centreColour(const QIcon &icon, const QSize &size)
{
    const QImage image = icon.pixmap(size).toImage();
    return image.pixelColor(image.rect().center());
}

} // namespace

class tst_ModelPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fillsTheDockAndCachesEachPictureOnce();
    void albumOpensAtTheClickedPicture();
    void silentHostGivesAnEmptyTile();
    void badPictureBytes();

private:
    QString picture(int n) const
    {
        return m_service->url(QStringLiteral("/storage/album/%1_%2.png").arg(kCode).arg(n));
    }
    int downloads(const QString &url);
    QListWidget *strip(CMainFrame &frame)
    {
        return qobject_cast<QListWidget *>(frame.previewDock()->widget());
    }

    TestCertificates m_certificates;
    std::unique_ptr<StandIn> m_service;
};

void tst_ModelPreview::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    svgApp->resetNetworkManager();
}

void tst_ModelPreview::init()
{
    ZorbixTest::resetSettings();
    QVERIFY(m_service->resetFaults());
    m_service->clearRequestLog();
}

int tst_ModelPreview::downloads(const QString &url)
{
    const QString path = QUrl(url).path();
    int count = 0;
    for (const QJsonValue &entry : m_service->requestLog())
        count += entry.toObject().value(QStringLiteral("path")).toString() == path;
    return count;
}

void tst_ModelPreview::fillsTheDockAndCachesEachPictureOnce()
{
    CMainFrame frame;
    QCOMPARE(frame.pictureTimeout(), BlockingDownload::DefaultTimeoutMs);
    const QJsonArray urls { picture(1), picture(2) };
    frame.fillModelPreview(urls);
    QListWidget *first = strip(frame);
    QVERIFY(first);
    frame.fillModelPreview(urls);
    QVERIFY(strip(frame) != first); // a new strip each time
    QCOMPARE(downloads(picture(1)), 1);
    QCOMPARE(downloads(picture(2)), 1);

    QListWidget *list = strip(frame);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->viewMode(), QListView::IconMode);
    QCOMPARE(list->iconSize(), QSize(300, 200));
    QCOMPARE(frame.previewDock()->width(), 648);
    QCOMPARE(
        frame.previewDock()->windowTitle(),
        QStringLiteral("Pictures are for reference only. Please verify with the actual vehicle"));
    QCOMPARE(list->item(0)->data(Qt::UserRole + 1).toByteArray(),
             frame.imageCache().value(picture(1)));
    QVERIFY(!frame.imageCache().value(picture(1)).isEmpty());
    // The tile is the picture stretched (the stand-in's first album picture is green).
    QCOMPARE(centreColour(list->item(0)->icon(), QSize(300, 200)), QColor(0xa5, 0xd6, 0xa7));

    // The preview sizes come from the settings.
    CSVGConfig::setServerSettings(QJsonObject { { QStringLiteral("PreViewImageWidth"), 100 },
                                                { QStringLiteral("PreViewImageHeight"), 50 } });
    frame.fillModelPreview(urls);
    QCOMPARE(strip(frame)->iconSize(), QSize(100, 50));
    QCOMPARE(frame.previewDock()->width(), 216);
}

void tst_ModelPreview::albumOpensAtTheClickedPicture()
{
    CMainFrame frame;
    const QString never = m_service->url(QStringLiteral("/storage/album/never.png"));
    CSVGView *view = frame.currentView();
    view->setModelAlbumImages(QJsonArray { picture(1), never, picture(2) });
    frame.fillModelPreview(QJsonArray { picture(1), picture(2) });
    QCOMPARE(downloads(never), 0);

    QListWidget *list = strip(frame);
    emit list->itemDoubleClicked(list->item(1));
    auto *viewer = frame.albumWindow()->findChild<ImageViewer *>();
    QVERIFY(frame.albumWindow()->isVisible());
    QCOMPARE(viewer->pictureCount(), 3);
    QCOMPARE(viewer->currentIndex(), 1);
    // The picture never downloaded shows the "Image Not Found" page.
    QCOMPARE(viewer->pixmapItem()->pixmap().toImage().pixelColor(5, 5), QColor(Qt::darkGray));
    viewer->showNext();
    QCOMPARE(viewer->pixmapItem()->pixmap().toImage().pixelColor(5, 5), QColor(0xff, 0xcc, 0x80));

    // A tab switch closes the album window.
    frame.fileNew();
    QVERIFY(!frame.albumWindow()->isVisible());
}

void tst_ModelPreview::silentHostGivesAnEmptyTile()
{
    CMainFrame frame;
    // Long enough for the second picture on a loaded machine, short beside the default.
    frame.setPictureTimeout(2000);
    QVERIFY(m_service->setFault(QUrl(picture(1)).path(), QStringLiteral("silence")));
    QElapsedTimer clock;
    clock.start();
    frame.fillModelPreview(QJsonArray { picture(1), picture(2) });
    QVERIFY(clock.elapsed() < 10000);
    QListWidget *list = strip(frame);
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(0)->data(Qt::UserRole + 1).toByteArray().isEmpty());
    QVERIFY(!frame.imageCache().contains(picture(1)));
    QCOMPARE(centreColour(list->item(0)->icon(), QSize(300, 200)), QColor(Qt::lightGray));
    QVERIFY(frame.imageCache().contains(picture(2)));

    // Not cached, so fetched again next time (with time for a loaded machine).
    QVERIFY(m_service->resetFaults());
    frame.setPictureTimeout(30000);
    frame.fillModelPreview(QJsonArray { picture(1) });
    QVERIFY(frame.imageCache().contains(picture(1)));
}

void tst_ModelPreview::badPictureBytes()
{
    CMainFrame frame;
    QVERIFY(m_service->setFault(
        QUrl(picture(1)).path(), QStringLiteral("raw"), 0,
        QJsonObject { { QStringLiteral("text"), QStringLiteral("not a png") } }));
    frame.currentView()->setModelAlbumImages(QJsonArray { picture(1) });
    frame.showModelAlbum(true);
    QListWidget *list = strip(frame);
    QCOMPARE(list->count(), 1);
    QCOMPARE(centreColour(list->item(0)->icon(), QSize(300, 200)), QColor(Qt::lightGray));
    frame.openAlbumAt(list, list->item(0));
    auto *viewer = frame.albumWindow()->findChild<ImageViewer *>();
    QCOMPARE(viewer->pixmapItem()->pixmap().size(), QSize(800, 600));
    QVERIFY(viewer->counter()->isHidden());
}

ZORBIX_APP_TEST_MAIN(tst_ModelPreview)
#include "tst_modelpreview.moc"
