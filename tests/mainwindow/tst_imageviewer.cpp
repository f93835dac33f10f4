/*
 * Checks an ImageViewer that is given encoded pictures as byte arrays and shows one of them at a
 * time. The pictures are made in memory with differing sizes or colours, so a test can tell from
 * the shown pixmap which one it is. Keys, wheel turns and mouse moves are sent as events, and the
 * results are read from the viewer's index, transform, counter label and buttons.
 */
#include "mainwindow/imageviewer.h"
#include "support/testenvironment.h"

#include <QBuffer>
#include <QGraphicsOpacityEffect>
#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QPushButton>

namespace {

// PNG keeps colours exactly, so a pixel read back from the viewer can be compared with the fill
// colour without a tolerance.
QByteArray png(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The cast is unchecked: the button must already carry a QGraphicsOpacityEffect.
double opacity(QPushButton *button)
{
    return static_cast<QGraphicsOpacityEffect *>(button->graphicsEffect())->opacity();
}

// Reads the picture's own pixels, so zoom and scroll position have no influence on the result.
QRgb centrePixel(ImageViewer &viewer)
{
    return viewer.pixmapItem()->pixmap().toImage().pixel(
        viewer.pixmapItem()->pixmap().rect().center());
}

} // namespace

class tst_ImageViewer : public QObject
{
    Q_OBJECT

private slots:
    void showsPictureAtIndex();
    void navigation_data();
    void navigation();
    void badPictureShowsNotFoundPage_data();
    void badPictureShowsNotFoundPage();
    void counter();
    void wheelZoomIsReversible();
    void buttonsFadeNearTheEdges();
    void setImagePathsIgnoresEmptyList();
};

void tst_ImageViewer::showsPictureAtIndex()
{
    ImageViewer viewer;
    viewer.resize(900, 700);
    viewer.show();
    // Both size and colour differ between the two pictures, so the wrong index cannot pass the
    // checks below.
    viewer.setImagePathsAt({ png(40, 30, 0xffff0000), png(50, 20, 0xff00ff00) }, 1);
    QCOMPARE(viewer.currentIndex(), 1);
    QCOMPARE(viewer.pixmapItem()->pixmap().size(), QSize(50, 20));
    QCOMPARE(centrePixel(viewer), QRgb(0xff00ff00));
    // Natural size, centred on the picture.
    QVERIFY(viewer.transform().isIdentity());
    // A picture of 50 by 20 has its centre at (25, 10). The horizontal and vertical offsets
    // together may reach just under 3, which leaves room for rounding to whole pixels.
    const QPointF middle = viewer.mapToScene(viewer.viewport()->rect().center());
    QVERIFY2((middle - QPointF(25, 10)).manhattanLength() < 3.0,
             qPrintable(QString::number(middle.x())));
}

// The ends do not wrap round: on the last picture Right changes nothing, and neither does Left on
// the first.
void tst_ImageViewer::navigation_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("right") << 3 << 0 << int(Qt::Key_Right) << 1;
    QTest::newRow("down") << 3 << 1 << int(Qt::Key_Down) << 2;
    QTest::newRow("right on the last") << 3 << 2 << int(Qt::Key_Right) << 2;
    QTest::newRow("left") << 3 << 2 << int(Qt::Key_Left) << 1;
    QTest::newRow("up") << 3 << 1 << int(Qt::Key_Up) << 0;
    QTest::newRow("left on the first") << 3 << 0 << int(Qt::Key_Left) << 0;
    QTest::newRow("one picture, right") << 1 << 0 << int(Qt::Key_Right) << 0;
    QTest::newRow("one picture, left") << 1 << 0 << int(Qt::Key_Left) << 0;
}

void tst_ImageViewer::navigation()
{
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(int, key);
    QByteArrayList pictures;
    // The width encodes the index: picture 2 is 12 wide. The check on the pixmap thus catches an
    // index that moved without its picture.
    for (int i = 0; i < count; ++i)
        pictures << png(10 + i, 10, 0xff000000u + i);
    ImageViewer viewer;
    viewer.setImagePathsAt(pictures, start);
    QTest::keyClick(&viewer, Qt::Key(key));
    QTEST(viewer.currentIndex(), "expected");
    QFETCH(int, expected);
    QCOMPARE(viewer.pixmapItem()->pixmap().width(), 10 + expected);
}

void tst_ImageViewer::badPictureShowsNotFoundPage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a picture") << QByteArray("<html>404</html>");
}

void tst_ImageViewer::badPictureShowsNotFoundPage()
{
    QFETCH(QByteArray, bytes);
    ImageViewer viewer;
    viewer.setImagePathsAt({ png(20, 20, 0xffffffff), bytes }, 1);
    // Bytes that cannot be decoded give a drawn page of 800 by 600 in place of the picture.
    QCOMPARE(viewer.pixmapItem()->pixmap().size(), QSize(800, 600));
    QCOMPARE(viewer.pixmapItem()->pixmap().toImage().pixel(5, 5), QColor(Qt::darkGray).rgb());
    // The page carries white writing in its middle.
    const QImage page = viewer.pixmapItem()->pixmap().toImage();
    bool white = false;
    // Looks along the middle row, y 300 of 600, for one pure white pixel and stops at the first.
    // The exact shape of the letters depends on the font, so it is not compared.
    for (int x = 300; x < 500 && !white; ++x)
        white = page.pixel(x, 300) == qRgb(255, 255, 255);
    QVERIFY(white);
    // A bad picture keeps its place in the count.
    QCOMPARE(viewer.counter()->text(), QStringLiteral("2/2"));
}

void tst_ImageViewer::counter()
{
    ImageViewer viewer;
    viewer.show();
    viewer.setImagePathsAt({ png(10, 10, 0xff000000) }, 0);
    // A single picture needs no counter. isVisible() further down is true only while the viewer
    // itself is shown, hence show() at the start.
    QVERIFY(viewer.counter()->isHidden());
    viewer.setImagePathsAt(
        { png(10, 10, 0xff000000), png(10, 10, 0xff000000), png(10, 10, 0xff000000) }, 1);
    QVERIFY(viewer.counter()->isVisible());
    QCOMPARE(viewer.counter()->text(), QStringLiteral("2/3"));
    viewer.showNext();
    QCOMPARE(viewer.counter()->text(), QStringLiteral("3/3"));
    viewer.resize(640, 480);
    QCOMPARE(viewer.counter()->pos(), QPoint(20, 20));
    QCOMPARE(viewer.counter()->size(), QSize(100, 30));
    // The buttons follow the new size: 640 - 60 = 580 from the left, and (480 - 40) / 2 = 220 from
    // the top.
    QCOMPARE(viewer.nextButton()->geometry(), QRect(640 - 60, 220, 40, 40));
    QCOMPARE(viewer.previousButton()->geometry(), QRect(20, 220, 40, 40));
}

void tst_ImageViewer::wheelZoomIsReversible()
{
    ImageViewer viewer;
    viewer.resize(400, 300);
    viewer.setImagePathsAt({ png(100, 100, 0xff0000ff) }, 0);
    const QPoint at(200, 150);
    const auto wheel = [&](int delta) {
        QWheelEvent event(at, viewer.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewer.viewport(), &event);
    };
    // One step back and one forward must end at 1.0 again, so the two zoom factors have to be each
    // other's inverse.
    wheel(-120);
    QVERIFY(qFuzzyCompare(viewer.transform().m11(), ImageViewer::ZoomOut));
    wheel(120);
    QVERIFY(qFuzzyCompare(viewer.transform().m11(), 1.0));
    wheel(0); // no direction zooms in
    QVERIFY(qFuzzyCompare(viewer.transform().m11(), ImageViewer::ZoomIn));
    // The next picture starts at natural size again.
    viewer.setImagePathsAt({ png(100, 100, 0xff0000ff) }, 0);
    QVERIFY(viewer.transform().isIdentity());
}

void tst_ImageViewer::buttonsFadeNearTheEdges()
{
    ImageViewer viewer;
    viewer.resize(1000, 400);
    viewer.show();
    // Mouse moves need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QCOMPARE(opacity(viewer.previousButton()), 0.0);
    // At a width of 1000 the edge zones end at 150 and begin at 850, so 100 and 900 lie inside
    // them and 500 in neither. The opacity is polled because the fade takes time.
    QTest::mouseMove(viewer.viewport(), QPoint(100, 200)); // below 15 %
    QTRY_COMPARE(opacity(viewer.previousButton()), 1.0);
    QCOMPARE(opacity(viewer.nextButton()), 0.0);
    QTest::mouseMove(viewer.viewport(), QPoint(900, 200)); // beyond 85 %
    QTRY_COMPARE(opacity(viewer.nextButton()), 1.0);
    QTest::mouseMove(viewer.viewport(), QPoint(500, 200));
    QTRY_COMPARE(opacity(viewer.previousButton()), 0.0);
    QTRY_COMPARE(opacity(viewer.nextButton()), 0.0);
}

void tst_ImageViewer::setImagePathsIgnoresEmptyList()
{
    ImageViewer viewer;
    viewer.setImagePaths({ png(10, 10, 0xff000000), png(12, 10, 0xff000000) });
    viewer.showNext();
    // An empty list leaves both the pictures and the index as they were. The next list, which has
    // a picture, starts again at index 0.
    viewer.setImagePaths({});
    QCOMPARE(viewer.pictureCount(), 2);
    QCOMPARE(viewer.currentIndex(), 1);
    viewer.setImagePaths({ png(30, 10, 0xff000000) });
    QCOMPARE(viewer.currentIndex(), 0);
    QCOMPARE(viewer.pixmapItem()->pixmap().width(), 30);
}

ZORBIX_TEST_MAIN(tst_ImageViewer)
#include "tst_imageviewer.moc"
