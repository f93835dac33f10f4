/*
 * Checks the items drawn over the canvas by painting them into a recording device and comparing
 * the recorded calls with worked-out values. record() sets offset and scale, lets the item paint
 * itself and returns its calls; only() narrows them to one kind. The transform kept with a call
 * tells whether it was drawn in scene units or, with the identity, in device pixels. Angles,
 * bounds and the rubber band are checked without painting, and the ruler's bounds are checked
 * inside a view, whose transform supplies the zoom.
 */
#include "canvas/direction.h"
#include "canvas/fakecanvashost.h"
#include "canvas/selectrubberband.h"
#include "canvas/svgcurveitem.h"
#include "canvas/svgpathitem.h"
#include "canvas/svgruleritem.h"
#include "canvas/svgview.h"
#include "model/svgconfig.h"
#include "model/svgelementpath.h"
#include "platform/screenmetrics.h"
#include "support/paintrecorder.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QPainter>

#include <cmath>
#include <memory>

using ZorbixTest::FakeCanvasHost;
using ZorbixTest::PaintRecorder;

namespace {

using Call = PaintRecorder::Call;

// Paints the item through a painter that maps scene millimetres to device
// pixels at the given scale, and returns what it drew.
template<typename Item>
QVector<Call> record(Item &item, double scale, const QPointF &offset = QPointF(0, 0))
{
    PaintRecorder device;
    QPainter painter(&device);
    // Translating before scaling keeps the offset in device pixels: a scene point p lands at
    // offset + scale * p. rulerLabel() computes its expected position the same way.
    painter.translate(offset);
    painter.scale(scale, scale);
    // Option and widget are null, so an item tested here has to paint without them.
    item.paint(&painter, nullptr, nullptr);
    painter.end();
    return device.calls;
}

QVector<Call> only(const QVector<Call> &calls, Call::Kind kind)
{
    // Keeps the order of drawing, which rulerTicks() compares.
    QVector<Call> out;
    for (const Call &call : calls) {
        if (call.kind == kind)
            out.append(call);
    }
    return out;
}

} // namespace

class tst_OverlayItems : public QObject
{
    Q_OBJECT

private slots:
    // rulerLabel() changes the unit for the whole process; the reset keeps that from the tests
    // after it.
    void cleanup() { ZorbixTest::resetSettings(); }
    void directionFromAngle_data();
    void directionFromAngle();
    void rulerLabel_data();
    void rulerLabel();
    void rulerTicks();
    void zeroRulerDrawsNothing();
    void rulerBoundsHoldTheLabel();
    void curve_data();
    void curve();
    void penPreview();
    void penPreviewWithoutElement();
    void rubberBandIsARectangle();
};

void tst_OverlayItems::directionFromAngle_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // Positive angles turn toward positive y. The same direction also comes as a negative angle,
    // 90 as -270 and 270 as -90, and has to give the same pair.
    QTest::newRow("90") << 90.0 << 0.0 << 1.0;
    QTest::newRow("-270") << -270.0 << 0.0 << 1.0;
    QTest::newRow("270") << 270.0 << 0.0 << -1.0;
    QTest::newRow("-90") << -90.0 << 0.0 << -1.0;
    QTest::newRow("180") << 180.0 << -1.0 << 0.0;
    QTest::newRow("0") << 0.0 << 1.0 << 0.0;
}

void tst_OverlayItems::directionFromAngle()
{
    QFETCH(double, degrees);
    QFETCH(double, x);
    QFETCH(double, y);
    // The leading :: is needed, since inside this class the plain name means the test method. In
    // floating point, cos of 90 degrees comes out near 6e-17 and not 0, which the == below would
    // reject.
    const auto [c, s] = ::directionFromAngle(degrees);
    // Exact, not fuzzy: no residue of sin and cos.
    QVERIFY2(c == x && s == y,
             qPrintable(QStringLiteral("%1 %2").arg(c, 0, 'g', 17).arg(s, 0, 'g', 17)));
    const auto [c45, s45] = ::directionFromAngle(45.0);
    QCOMPARE(c45, std::sqrt(0.5));
    QCOMPARE(s45, std::sqrt(0.5));
}

void tst_OverlayItems::rulerLabel_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    // The three millimetre rows differ only in scale: the text gives the length in the design and
    // must not follow the zoom.
    QTest::newRow("mm, far out") << 0.013 << 0 << "100.00 mm";
    QTest::newRow("mm, actual size") << 3.7795 << 0 << "100.00 mm";
    QTest::newRow("mm, close in") << 18.9 << 0 << "100.00 mm";
    // 100 mm / 25.4 = 3.937, shown with two decimals.
    QTest::newRow("inches") << 3.7795 << 1 << "3.94 in";
}

void tst_OverlayItems::rulerLabel()
{
    QFETCH(double, scale);
    QFETCH(int, unit);
    QFETCH(QString, text);
    CSVGConfig::setUnit(unit);
    // Starts away from the origin but is exactly 100 mm long, 110.3 - 10.3, so a label taken from
    // an end point would show.
    CSVGRulerItem ruler(nullptr, QLineF(10.3, 20.7, 110.3, 20.7));
    const QVector<Call> texts = only(record(ruler, scale, QPointF(7.5, -3.25)), Call::Text);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.at(0).text, text);
    // Drawn in device pixels at the truncated middle of the line, so the
    // label keeps its size at every zoom.
    QVERIFY(texts.at(0).transform.isIdentity());
    // The line's middle is x = (10.3 + 110.3) / 2 = 60.3. At scale 3.7795 this gives (235.40,
    // 74.99), and int() cuts it to (235, 74) where rounding would give 75. At 0.013 y is -2.98 and
    // becomes -2, as int() cuts toward zero.
    const QPointF middle(7.5 + 60.3 * scale, -3.25 + 20.7 * scale);
    QCOMPARE(texts.at(0).position, QPointF(int(middle.x()), int(middle.y())));
}

void tst_OverlayItems::rulerTicks()
{
    CSVGRulerItem ruler(nullptr, QLineF(0, 0, 100, 0));
    const QVector<Call> lines = only(record(ruler, 2.0), Call::Lines);
    // Gathers the lines of all calls, so it does not matter whether the item draws them in one
    // call or several. Their order and the direction of each line do matter: the second tick runs
    // from 10 to -10.
    QVector<QLineF> drawn;
    for (const Call &call : lines) {
        QCOMPARE(call.pen.color(), QColor(Qt::green));
        // Width 0 is Qt's cosmetic pen, one device pixel wide at every scale.
        QCOMPARE(call.pen.widthF(), 0.0);
        QCOMPARE(call.transform, QTransform::fromScale(2.0, 2.0));
        drawn += call.lines;
    }
    // The line, then 20 mm ticks exactly across both ends.
    QCOMPARE(drawn,
             QVector<QLineF>(
                 { QLineF(0, 0, 100, 0), QLineF(0, -10, 0, 10), QLineF(100, 10, 100, -10) }));
}

void tst_OverlayItems::zeroRulerDrawsNothing()
{
    CSVGRulerItem ruler(nullptr, QLineF(5, 5, 5, 5));
    // Neither lines nor a label may be drawn when both ends meet.
    QVERIFY(record(ruler, 1.0).isEmpty());
}

void tst_OverlayItems::rulerBoundsHoldTheLabel()
{
    // 4 pixels per millimetre is zoom 1, hence the factor 4 in the transforms below. Declared
    // before the override and the view, so it outlives both.
    FixedScreenMetrics metrics(4.0);
    ScreenMetrics::Override inUse(metrics);
    FakeCanvasHost host;
    CSVGView view(&host);
    view.resize(800, 600);
    CSVGRulerItem *ruler = view.addRuler(QLineF(0, 0, 100, 0));
    for (const double zoom : { 0.05, 1.0, 5.0 }) {
        view.setTransform(QTransform::fromScale(zoom * 4, zoom * 4));
        const QFontMetrics metrics(QApplication::font());
        // The label keeps its size in pixels, so its width in the scene grows as the view zooms
        // out: 80 pixels are 4 mm at zoom 5 (20 pixels per mm) but 400 mm at zoom 0.05 (0.2 pixels
        // per mm), far past the end of the line.
        const double labelWidth = metrics.horizontalAdvance(ruler->labelText()) / (zoom * 4);
        const QRectF bounds = ruler->boundingRect();
        QVERIFY(bounds.contains(QRectF(50, -1, labelWidth, 1)));
        // QRectF::contains() is false for a rectangle of zero height, so the flat line is widened
        // by 0.1 on each side.
        QVERIFY(bounds.contains(QRectF(0, 0, 100, 0).adjusted(-0.1, -0.1, 0.1, 0.1)));
    }
}

void tst_OverlayItems::curve_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("drawn");
    // Only a path of exactly three points, start, middle and end, is drawn as a curve.
    QTest::newRow("two points") << 2 << false;
    QTest::newRow("three points") << 3 << true;
    QTest::newRow("four points") << 4 << false;
}

void tst_OverlayItems::curve()
{
    QFETCH(int, points);
    QFETCH(bool, drawn);
    const QVector<QPointF> corners { { 0, 0 }, { 30, 60 }, { 90, 0 }, { 120, 30 } };
    QPainterPath path(corners.at(0));
    // The path already starts at the first corner, so it ends up with as many elements as the row
    // has points.
    for (int i = 1; i < points; ++i)
        path.lineTo(corners.at(i));
    SVGCurveItem item(nullptr);
    item.setPath(path);
    const QVector<Call> paths = only(record(item, 1.0), Call::Path);
    QCOMPARE(paths.isEmpty(), !drawn);
    if (!drawn)
        return;
    const QPainterPath curve = paths.at(0).path;
    QCOMPARE(paths.at(0).pen.color(), QColor(Qt::green));
    // Through the start and the end, bending toward the middle point: the
    // quadratic curve with control point M, (A + 2M) / 3 and (B + 2M) / 3.
    QCOMPARE(curve.elementCount(), 4);
    // The move to the start is one element and the cubic curve the other three. With A = (0, 0), M
    // = (30, 60) and B = (90, 0), the control points are (60 / 3, 120 / 3) = (20, 40) and (150 /
    // 3, 120 / 3) = (50, 40).
    QCOMPARE(QPointF(curve.elementAt(0)), QPointF(0, 0));
    QCOMPARE(QPointF(curve.elementAt(1)), QPointF(20, 40));
    QCOMPARE(QPointF(curve.elementAt(2)), QPointF(50, 40));
    QCOMPARE(QPointF(curve.elementAt(3)), QPointF(90, 0));
    // Halfway, a cubic weighs its points 1, 3, 3, 1 over 8: (3 * 40 + 3 * 40) / 8 = 30, half the
    // height of M.
    QCOMPARE(curve.pointAtPercent(0.5).y(), 30.0);
}

void tst_OverlayItems::penPreview()
{
    auto doc = ZorbixTest::loadSvg(
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\">"
                       "<path id=\"p\" d=\"M0 0 C10 0 0 100 100 100 L150 100\"/></svg>"));
    auto *path = qobject_cast<CSVGElementPath *>(doc->getElementById(QStringLiteral("p")));
    QVERIFY(path);
    SVGPathItem item(nullptr, path, true);

    // Control points (0,0) to (150,100); margin max(1 % of 150, 25.4).
    QCOMPARE(item.boundingRect(), QRectF(-25.4, -25.4, 150 + 50.8, 100 + 50.8));

    // At scale 1 without an offset, scene units and device pixels coincide, so the numbers below
    // hold for either way of drawing.
    const QVector<Call> calls = record(item, 1.0);
    // The handle of the last curve: from 2N - H = (200, 100) to H = (0, 100),
    // length 200, so squares of side 4 on both ends.
    QVector<QRectF> squares;
    for (const Call &call : only(calls, Call::Rects)) {
        if (call.pen.style() == Qt::NoPen || call.transform.isIdentity())
            squares += call.rects;
    }
    // The squares are centred on the handle's ends: 200 - 4 / 2 = 198 and 100 - 4 / 2 = 98. N is
    // (100, 100), where the curve ends, and not the end of the line after it.
    QVERIFY2(squares.contains(QRectF(198, 98, 4, 4)), qPrintable(QString::number(squares.size())));
    QVERIFY(squares.contains(QRectF(-2, 98, 4, 4)));
    // The checks in the loop run only for blue lines, so without this flag a missing handle would
    // pass.
    bool handleDrawn = false;
    for (const Call &call : only(calls, Call::Lines)) {
        if (call.pen.color() == QColor(Qt::blue)) {
            QCOMPARE(call.pen.style(), Qt::DashLine);
            QCOMPARE(call.lines, QVector<QLineF>({ QLineF(200, 100, 0, 100) }));
            handleDrawn = true;
        }
    }
    QVERIFY(handleDrawn);
}

void tst_OverlayItems::penPreviewWithoutElement()
{
    // Without an element there is nothing to measure or draw, and both calls have to cope with the
    // null pointer.
    SVGPathItem none(nullptr, nullptr, false);
    QVERIFY(none.boundingRect().isEmpty());
    QVERIFY(record(none, 1.0).isEmpty());

    // The element of the preview may go away under it.
    auto doc = ZorbixTest::loadSvg(QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><path id=\"p\" d=\"M0 0 L10 0\"/></svg>"));
    auto *path = qobject_cast<CSVGElementPath *>(doc->getElementById(QStringLiteral("p")));
    SVGPathItem item(nullptr, path, false);
    // The item was built while the element existed, so it has to notice the deletion: neither its
    // bounds nor its painting may touch the element any more.
    delete path;
    QVERIFY(item.boundingRect().isEmpty());
    QVERIFY(record(item, 1.0).isEmpty());
}

void tst_OverlayItems::rubberBandIsARectangle()
{
    QWidget view;
    // Declared after its parent, so it is destroyed first; the other way round the parent would
    // delete a child that lives on the stack.
    SelectRubberBand band(&view);
    QCOMPARE(band.shape(), QRubberBand::Rectangle);
    QCOMPARE(band.parentWidget(), &view);
}

ZORBIX_TEST_MAIN(tst_OverlayItems)
#include "tst_overlayitems.moc"
