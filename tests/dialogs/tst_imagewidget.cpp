/*
 * Tests an image view with a four-cornered outline that can be dragged, scrolled, zoomed, cleared
 * and saved. Corners are kept in image pixels while mouse positions are in widget pixels, so the
 * zoom factor stands between the two in the hit tests, drags and painting checks. Input goes in as
 * synthetic events, and results are read from the polygon, the signals and the rendered pixels.
 * Holding Space changes what the mouse does: a drag then scrolls and the wheel zooms, so the order
 * of key and mouse events matters.
 */
#include "dialogs/imagewidget.h"

#include "support/paintrecorder.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QMenu>
#include <QSignalSpy>

#include <cmath>

namespace {

// The tests pass the corners as top left, bottom left, bottom right, top right, so point 3 is the
// neighbour of point 0 along the top edge.
QPolygon quad(QPoint p0, QPoint p1, QPoint p2, QPoint p3)
{
    return QPolygon(QVector<QPoint> { p0, p1, p2, p3 });
}

// button is what changed and buttons is what is down afterwards. Moves therefore pass NoButton
// with LeftButton held, and a release passes NoButton as the held state.
void mouse(QWidget &widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
           Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void key(QWidget &widget, QEvent::Type type, int code)
{
    QKeyEvent event(type, code, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Pixels of the grabbed widget that are pure red.
QVector<QPoint> redPixels(ImageWidget &widget)
{
    // grab() paints the widget off screen. The fixed format gives the pixels full alpha, so they
    // compare equal to qRgb values.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVector<QPoint> red;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 0, 0))
                red << QPoint(x, y);
    return red;
}

QImage whiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

class tst_ImageWidget : public QObject
{
    Q_OBJECT
private slots:
    void hitTest_data();
    void hitTest();
    void cornerDragRefusesNarrowQuad();
    void spaceDragScrollsWithoutMovingCorners();
    void wheelZoomsOnlyWithSpace();
    void deleteClearsQuad_data();
    void deleteClearsQuad();
    void paintsQuadAndHandles();
    void drawsOnlyTheExposedPart();
    void zoomStaysWithinLimits_data();
    void zoomStaysWithinLimits();
    void saveAsksForFileName();
};

// Codes 4, 5, 6 and 7 stand for points 0, 1, 3 and 2 in that order, 8 for inside and 9 for
// outside. Presses are in widget pixels and corners in image pixels.
void tst_ImageWidget::hitTest_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPolygon>("corners");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("hit");
    const QPolygon rect
        = quad(QPoint(100, 50), QPoint(100, 150), QPoint(300, 150), QPoint(300, 50));
    // At zoom 2 point 0 is drawn at (200, 100), so the press is 3 px and 1 px away.
    QTest::newRow("point 0 at zoom 2, distance root 10") << 2.0 << rect << QPoint(203, 101) << 4;
    // Exactly 5 px below the corner, which still counts as near; the 6 px row further down does
    // not.
    QTest::newRow("point 1") << 2.0 << rect << QPoint(200, 305) << 5;
    QTest::newRow("point 2") << 2.0 << rect << QPoint(597, 297) << 7;
    QTest::newRow("point 3") << 2.0 << rect << QPoint(600, 100) << 6;
    QTest::newRow("6 px away is not near") << 2.0 << rect << QPoint(200, 94) << 9;
    QTest::newRow("inside") << 2.0 << rect << QPoint(400, 200) << 8;
    // At zoom 2 the press falls on image point (75, 60), left of the outline's edge at x = 100.
    QTest::newRow("inside at zoom 1 is outside at zoom 2") << 2.0 << rect << QPoint(150, 120) << 9;
    QTest::newRow("elsewhere") << 1.0 << rect << QPoint(10, 10) << 9;
    // Four corners within reach: 0 wins, then 3, then 1, then 2.
    QTest::newRow("0 before 3, 1, 2")
        << 1.0 << quad(QPoint(10, 10), QPoint(10, 12), QPoint(12, 12), QPoint(12, 10))
        << QPoint(11, 11) << 4;
    // Point 0 is moved out of reach so that the next corner in the order can win.
    QTest::newRow("3 before 1, 2")
        << 1.0 << quad(QPoint(90, 90), QPoint(10, 12), QPoint(12, 12), QPoint(12, 10))
        << QPoint(11, 11) << 6;
    QTest::newRow("1 before 2") << 1.0
                                << quad(QPoint(90, 90), QPoint(10, 12), QPoint(12, 12),
                                        QPoint(90, 10))
                                << QPoint(11, 11) << 5;
}

void tst_ImageWidget::hitTest()
{
    QFETCH(double, zoom);
    QFETCH(QPolygon, corners);
    QFETCH(QPoint, press);
    QFETCH(int, hit);
    ImageWidget widget;
    widget.setZoom(zoom);
    widget.setPolygon(corners);
    QCOMPARE(widget.hitTest(press), hit);
}

void tst_ImageWidget::cornerDragRefusesNarrowQuad()
{
    ImageWidget widget;
    widget.resize(200, 200);
    widget.setImage(whiteImage(100, 100));
    widget.setEditable(true);
    // Three corners already lie within x 0 to 8, so the x of point 3 alone decides how wide the
    // box is.
    widget.setPolygon(quad(QPoint(0, 0), QPoint(0, 50), QPoint(8, 50), QPoint(40, 0)));
    QSignalSpy roi(&widget, &ImageWidget::roiRectChange);

    mouse(widget, QEvent::MouseButtonPress, QPoint(40, 0), Qt::LeftButton, Qt::LeftButton);
    mouse(widget, QEvent::MouseMove, QPoint(30, 2), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(widget.getPolygon()[3], QPoint(30, 2));
    // Every x within 0..8: a box 9 px wide is refused, the last shape stays.
    mouse(widget, QEvent::MouseMove, QPoint(8, 3), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(widget.getPolygon()[3], QPoint(30, 2));
    // With x from 0 to 9 the box is 10 px wide, the narrowest width accepted here.
    mouse(widget, QEvent::MouseMove, QPoint(9, 4), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(widget.getPolygon()[3], QPoint(9, 4));
    QCOMPARE(roi.size(), 3);
    // The signal carries the box's width and height, counting both border pixels: x 0 to 9 gives
    // 10 and y 0 to 50 gives 51.
    QCOMPARE(roi.last(), (QList<QVariant> { 10, 51 }));
    mouse(widget, QEvent::MouseButtonRelease, QPoint(9, 4), Qt::LeftButton, Qt::NoButton);
    // Although the button is reported as held, the release has ended the drag, so the corner
    // stays.
    mouse(widget, QEvent::MouseMove, QPoint(20, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(widget.getPolygon()[3], QPoint(9, 4));

    // At zoom 2 the pointer position is halved and rounded.
    widget.setZoom(2.0);
    mouse(widget, QEvent::MouseButtonPress, QPoint(0, 100), Qt::LeftButton, Qt::LeftButton);
    mouse(widget, QEvent::MouseMove, QPoint(41, 121), Qt::NoButton, Qt::LeftButton);
    // 41 / 2 = 20.5 and 121 / 2 = 60.5, and both halves round up.
    QCOMPARE(widget.getPolygon()[1], QPoint(21, 61));
}

void tst_ImageWidget::spaceDragScrollsWithoutMovingCorners()
{
    ImageWidget widget;
    widget.resize(300, 300);
    widget.setImage(whiteImage(100, 100));
    widget.setEditable(true);
    widget.setZoom(2.0);
    const QPolygon corners
        = quad(QPoint(100, 50), QPoint(100, 150), QPoint(300, 150), QPoint(300, 50));
    widget.setPolygon(corners);
    QSignalSpy scroll(&widget, &ImageWidget::scrollChange);

    key(widget, QEvent::KeyPress, Qt::Key_Space);
    mouse(widget, QEvent::MouseButtonPress, QPoint(200, 100), Qt::LeftButton,
          Qt::LeftButton); // on point 0
    mouse(widget, QEvent::MouseMove, QPoint(210, 100), Qt::NoButton, Qt::LeftButton);
    mouse(widget, QEvent::MouseMove, QPoint(210, 95), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(scroll.size(), 2);
    // Each signal carries the step since the previous mouse position, not since the press: first
    // 10 to the right, then 5 up.
    QCOMPARE(scroll.at(0), (QList<QVariant> { 10, 0 }));
    QCOMPARE(scroll.at(1), (QList<QVariant> { 0, -5 }));
    QCOMPARE(widget.getPolygon(), corners);
    mouse(widget, QEvent::MouseButtonRelease, QPoint(210, 95), Qt::LeftButton, Qt::NoButton);

    // Released Space: the same drag moves the corner and scrolls nothing.
    key(widget, QEvent::KeyRelease, Qt::Key_Space);
    mouse(widget, QEvent::MouseButtonPress, QPoint(200, 100), Qt::LeftButton, Qt::LeftButton);
    mouse(widget, QEvent::MouseMove, QPoint(210, 100), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(scroll.size(), 2);
    // The 10 px of pointer travel make 5 image pixels at zoom 2.
    QCOMPARE(widget.getPolygon()[0], QPoint(105, 50));
}

void tst_ImageWidget::wheelZoomsOnlyWithSpace()
{
    ImageWidget widget;
    widget.setImage(whiteImage(100, 50));
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), widget.mapToGlobal(QPoint(10, 10)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Starts out accepted, so a false result means that the widget turned the event down.
        event.setAccepted(true);
        QApplication::sendEvent(&widget, &event);
        return event.isAccepted();
    };
    QVERIFY(!wheel(120)); // left to the scroll area
    QCOMPARE(widget.zoom(), 1.0);
    key(widget, QEvent::KeyPress, Qt::Key_Space);
    QVERIFY(wheel(120));
    QCOMPARE(widget.zoom(), 1.1);
    // The minimum size follows the zoomed image, which gives a surrounding scroll area its range:
    // 100 x 50 times 1.1.
    QCOMPARE(widget.minimumSize(), QSize(110, 55));
    QVERIFY(wheel(-120));
    // A step up multiplies by 1.1 and a step down by 0.9, so one of each ends at 0.99 and not back
    // at 1.
    QVERIFY(qFuzzyCompare(widget.zoom(), 1.1 * 0.9));
}

void tst_ImageWidget::deleteClearsQuad_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Delete key") << false;
    QTest::newRow("menu Delete") << true;
}

void tst_ImageWidget::deleteClearsQuad()
{
    QFETCH(bool, byMenu);
    ImageWidget widget;
    widget.resize(120, 120);
    widget.setImage(whiteImage(100, 100));
    widget.setEditable(true);
    widget.setPolygon(quad(QPoint(20, 20), QPoint(20, 80), QPoint(80, 80), QPoint(80, 20)));
    if (byMenu) {
        auto *menu = widget.findChild<QMenu *>();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Delete"));
        menu->actions().at(0)->trigger();
    } else {
        key(widget, QEvent::KeyPress, Qt::Key_Delete);
    }
    // Clearing keeps four corners and puts them all at the origin, so code that indexes points 0
    // to 3 still finds them.
    QCOMPARE(widget.getPolygon(), QPolygon(QVector<QPoint>(4, QPoint(0, 0))));
    // One red square centred on the top-left corner, its visible quarter 3 x 3.
    QVector<QPoint> expected;
    // Filled row by row, in the order in which redPixels scans, because the vectors are compared
    // element by element.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            expected << QPoint(x, y);
    QCOMPARE(redPixels(widget), expected);
}

void tst_ImageWidget::paintsQuadAndHandles()
{
    ImageWidget widget;
    widget.resize(250, 250);
    widget.setImage(whiteImage(100, 100));
    widget.setZoom(2.0);
    widget.setPolygon(quad(QPoint(20, 20), QPoint(20, 80), QPoint(80, 80), QPoint(80, 20)));
    // The polygon is set but not drawn until editing is switched on.
    QVERIFY(redPixels(widget).isEmpty()); // not editable: image only

    widget.setEditable(true);
    const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb red = qRgb(255, 0, 0);
    QCOMPARE(shot.pixel(100, 40), red); // top edge at zoom 2
    QCOMPARE(shot.pixel(40, 100), red); // left edge
    // Point 1 lies at (40, 160) on screen and its handle reaches from 3 px before to 2 px after
    // it, so this is the handle's top left pixel.
    QCOMPARE(shot.pixel(37, 157), red); // handle of point 1 spans 157..162
    QCOMPARE(shot.pixel(100, 100), qRgb(255, 255, 255)); // the image inside
    QCOMPARE(shot.pixel(199, 199), qRgb(255, 255, 255)); // last pixel of the zoomed image
}

void tst_ImageWidget::drawsOnlyTheExposedPart()
{
    // A picture zoomed in far: a paint of a small area samples only the image
    // pixels under it. Scaling the whole picture for every zoom took seconds
    // and gigabytes for a phone photo.
    QImage image = whiteImage(1000, 750);
    for (int y = 310; y < 314; ++y)
        for (int x = 520; x < 524; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    ImageWidget widget;
    widget.setImage(image);
    widget.setZoom(8.0);
    widget.resize(widget.minimumSize());
    // At zoom 8 this area covers the image from (500, 300) to (537.5, 325).
    const QRect exposed(4000, 2400, 300, 200);

    ZorbixTest::PaintRecorder recorder;
    widget.render(&recorder, QPoint(), QRegion(exposed));
    const auto drawn = recorder.callsOf(ZorbixTest::PaintRecorder::Call::Image);
    QCOMPARE(drawn.size(), 1);
    // The second rectangle of the recorded call is the part of the image that was read. The
    // allowed area below is the exposed part plus a margin of two to three pixels for rounding and
    // smoothing.
    const QRectF source = drawn.first().rects.at(1);
    QVERIFY2(QRectF(498, 298, 42, 30).contains(source),
             qPrintable(QStringLiteral("%1 %2 %3 x %4")
                            .arg(source.x())
                            .arg(source.y())
                            .arg(source.width())
                            .arg(source.height())));

    // And what shows there is the picture's own pixel, eight times as large.
    QImage shot(exposed.size(), QImage::Format_RGB32);
    // Black occurs nowhere in the picture, so a spot left unpainted cannot pass for white or red.
    shot.fill(Qt::black);
    widget.render(&shot, QPoint(), QRegion(exposed));
    // Image pixel (520, 310) starts at widget position (4160, 2480), which is (160, 80) within the
    // exposed area. The red block is 4 pixels wide, so it ends after 32.
    QCOMPARE(shot.pixel(160, 80), qRgb(255, 0, 0)); // image pixel (520, 310)
    QCOMPARE(shot.pixel(160 + 31, 80 + 31), qRgb(255, 0, 0));
    QCOMPARE(shot.pixel(160 + 32, 80), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(0, 0), qRgb(255, 255, 255));
}

void tst_ImageWidget::zoomStaysWithinLimits_data()
{
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("zoom");
    QTest::newRow("within") << 3.83 << 3.83;
    QTest::newRow("beyond the largest") << 100.0 << ImageWidget::kMaxZoom;
    QTest::newRow("below the smallest") << 0.0001 << ImageWidget::kMinZoom;
    QTest::newRow("negative") << -2.0 << ImageWidget::kMinZoom;
    // The widget keeps the zoom it had, here its initial 1.0; clamping could not give a number.
    QTest::newRow("not a number is ignored") << std::nan("") << 1.0;
}

void tst_ImageWidget::zoomStaysWithinLimits()
{
    QFETCH(double, asked);
    QFETCH(double, zoom);
    ImageWidget widget;
    widget.setImage(whiteImage(100, 50));
    widget.setZoom(asked);
    QCOMPARE(widget.zoom(), zoom);
    // Sizes are cut to whole pixels: 50 times 3.83 is 191.5 and becomes 191.
    QCOMPARE(widget.minimumSize(), QSize(int(100 * zoom), int(50 * zoom)));

    // Zooming on with the wheel stops at the largest zoom.
    widget.setZoom(ImageWidget::kMaxZoom);
    // Without Space the wheel would not zoom at all, and the check below would prove nothing.
    key(widget, QEvent::KeyPress, Qt::Key_Space);
    QWheelEvent wheel(QPointF(10, 10), widget.mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
    QCOMPARE(widget.zoom(), ImageWidget::kMaxZoom);
}

void tst_ImageWidget::saveAsksForFileName()
{
    QTemporaryDir dir;
    ZorbixTest::ScriptedPrompt prompt;
    const QString path = dir.filePath(QStringLiteral("saved.png"));
    // One name is queued for two Save triggers, so the second one finds no answer waiting and
    // counts as cancelled.
    prompt.fileNames.enqueue(path);
    ImageWidget widget;
    widget.setImage(whiteImage(30, 20));
    auto *menu = widget.findChild<QMenu *>();
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Save"));
    menu->actions().at(1)->trigger();
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::SaveFile), 1);
    // Reading the file back shows that it was written and that the image was saved at its own
    // size.
    QCOMPARE(QImage(path).size(), QSize(30, 20));
    menu->actions().at(1)->trigger(); // cancelled: nothing written, no message
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 0);
}

ZORBIX_TEST_MAIN(tst_ImageWidget)
#include "tst_imagewidget.moc"
