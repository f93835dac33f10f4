#include "geometry/pixelstroke.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QProcess>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

#include <sys/resource.h>

namespace {

// Two points: QPolygonF's brace form reads two pairs as a rectangle too.
QPolygonF line(const QPointF &a, const QPointF &b)
{
    return QPolygonF(QVector<QPointF> { a, b });
}

QImage blank(int width = 80, int height = 60)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The polyline stroked by the painter itself, as the canvas did before.
QImage byThePainter(const QPolygonF &points, double width, bool smooth)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    QPen pen(Qt::black);
    pen.setCosmetic(true);
    pen.setWidthF(width);
    painter.setPen(pen);
    painter.drawPolyline(points);
    return image;
}

QImage byTheStroker(const QPolygonF &points, double width, bool smooth)
{
    QImage image = blank();
    PixelStroker stroker;
    if (stroker.begin(image.rect(), Qt::black, width, smooth)) {
        stroker.addPolyline(points);
        QPainter painter(&image);
        stroker.end(painter);
    }
    return image;
}

// The largest alpha of the pixel and its eight neighbours.
int nearestAlpha(const QImage &image, int x, int y)
{
    int alpha = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (image.rect().contains(x + dx, y + dy))
                alpha = std::max(alpha, qAlpha(image.pixel(x + dx, y + dy)));
        }
    }
    return alpha;
}

double distanceToEnds(const QPointF &p, const QPolygonF &points)
{
    return std::min(QLineF(p, points.first()).length(), QLineF(p, points.last()).length());
}

} // namespace

class tst_PixelStroke : public QObject
{
    Q_OBJECT

private slots:
    void coversWhatThePainterCovers_data();
    void coversWhatThePainterCovers();
    void drawsOnlyInsideItsArea();
    void refusesWhatItCannotDraw();
    void outlineWithCurves();
    void strokesUnderAMemoryLimit_data();
    void strokesUnderAMemoryLimit();
};

void tst_PixelStroke::coversWhatThePainterCovers_data()
{
    QTest::addColumn<QPolygonF>("points");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("smooth");
    const QPolygonF zigzag({ { 5.3, 5.7 },
                             { 40.2, 12.9 },
                             { 12.5, 50.1 },
                             { 70.8, 48.4 },
                             { 71.1, 8.2 },
                             { 30.6, 30.3 } });
    const QPolygonF crossing({ { 5, 5 }, { 70, 50 }, { 70, 5 }, { 5, 50 } });
    const QPolygonF straight({ { 4, 20.5 }, { 75, 20.5 }, { 75, 55 } });
    // Many short segments bending round, as a flattened curve is.
    QPolygonF circle;
    for (int i = 0; i <= 90; ++i)
        circle << QPointF(40 + 22 * std::cos(i * 0.07), 30 + 22 * std::sin(i * 0.07));
    for (const bool smooth : { true, false }) {
        const char *how = smooth ? "smooth" : "aliased";
        QTest::addRow("zigzag, 2 px, %s", how) << zigzag << 2.0 << smooth;
        QTest::addRow("crossing, 2 px, %s", how) << crossing << 2.0 << smooth;
        QTest::addRow("straight, 3 px, %s", how) << straight << 3.0 << smooth;
        QTest::addRow("arc of short segments, 2 px, %s", how) << circle << 2.0 << smooth;
    }
}

// Where the painter draws the line solidly, the stroker does as well, and
// the stroker draws nothing the painter leaves empty; only at the two loose
// ends the painter's square caps reach further.
void tst_PixelStroke::coversWhatThePainterCovers()
{
    QFETCH(QPolygonF, points);
    QFETCH(double, width);
    QFETCH(bool, smooth);
    const QImage expected = byThePainter(points, width, smooth);
    const QImage actual = byTheStroker(points, width, smooth);
    int solid = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (distanceToEnds(QPointF(x + 0.5, y + 0.5), points) < width + 1.5)
                continue;
            const int want = qAlpha(expected.pixel(x, y));
            const int got = qAlpha(actual.pixel(x, y));
            const QByteArray where = QByteArray::number(x) + ',' + QByteArray::number(y) + ": "
                + QByteArray::number(want) + " drawn as " + QByteArray::number(got);
            // Aliased, a pixel either side of an end or a joint may fall
            // either way.
            if (want >= 224) {
                ++solid;
                QVERIFY2(smooth ? got >= 128 : nearestAlpha(actual, x, y) >= 128,
                         where.constData());
            }
            if (got >= 224)
                QVERIFY2(smooth ? want >= 32 : nearestAlpha(expected, x, y) >= 32,
                         where.constData());
            // The colour stays the pen's: premultiplied black.
            QCOMPARE(qRed(actual.pixel(x, y)), 0);
        }
    }
    QVERIFY(solid > 50);
}

void tst_PixelStroke::drawsOnlyInsideItsArea()
{
    QImage image = blank();
    const QRect area(20, 10, 30, 25);
    PixelStroker stroker;
    QVERIFY(stroker.begin(area, Qt::red, 2.0, true));
    // Lines through the area and far beyond it, and points without a place.
    stroker.addPolyline(line({ -1e6, 20 }, { 1e6, 22 }));
    stroker.addPolyline(line({ 35, -1e9 }, { 36, 1e9 }));
    stroker.addPolyline(line({ 1e300, 1e300 }, { -1e300, 20 }));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    stroker.addPolyline(line({ nan, 15 }, { 30, nan }));
    stroker.addPolyline(line({ 100, 100 }, { 200, 300 }));
    {
        QPainter painter(&image);
        stroker.end(painter);
    }
    int inside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool drawn = qAlpha(image.pixel(x, y)) > 0;
            if (!area.contains(x, y))
                QVERIFY2(!drawn, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            inside += drawn;
        }
    }
    QVERIFY(inside >= 2 * (30 + 25));
    QCOMPARE(QColor(image.pixel(35, 21)), QColor(Qt::red));

    // The picture is cleared for the next use: a stroke elsewhere brings
    // nothing of the earlier one along.
    QImage again = blank();
    QVERIFY(stroker.begin(area, Qt::blue, 2.0, true));
    stroker.addPolyline(line({ 20, 12 }, { 50, 12 }));
    {
        QPainter painter(&again);
        stroker.end(painter);
    }
    QCOMPARE(qAlpha(again.pixel(35, 21)), 0);
    QCOMPARE(QColor(again.pixel(35, 12)), QColor(Qt::blue));
}

void tst_PixelStroke::refusesWhatItCannotDraw()
{
    PixelStroker stroker;
    QVERIFY(!stroker.begin(QRect(), Qt::black, 2.0, true));
    QVERIFY(!stroker.begin(QRect(0, 0, 10, 10), Qt::black, 0.5, true));
    QVERIFY(!stroker.begin(QRect(0, 0, 100000, 10), Qt::black, 2.0, true));
    // Refused, it draws nothing.
    stroker.addPolyline(line({ 0, 5 }, { 10, 5 }));
    QImage image = blank();
    QPainter painter(&image);
    stroker.end(painter);
    painter.end();
    QCOMPARE(image, blank());
    // Worth it only where many segments share few pixels.
    QVERIFY(PixelStroker::pays(QRectF(0, 0, 60, 60), 400));
    QVERIFY(!PixelStroker::pays(QRectF(0, 0, 1000, 1000), 4));
    QVERIFY(!PixelStroker::pays(QRectF(0, 0, 60, 60), 0));
}

// A curved outline is flattened on the way: it shows where the painter
// draws it, scaled into device pixels.
void tst_PixelStroke::outlineWithCurves()
{
    QPainterPath outline(QPointF(2, 2));
    outline.cubicTo(QPointF(30, 0), QPointF(30, 25), QPointF(5, 25));
    outline.closeSubpath();
    const QTransform toDevice = QTransform::fromScale(2.0, 2.0);

    QImage expected = blank();
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::black);
        pen.setCosmetic(true);
        pen.setWidthF(2.0);
        painter.setPen(pen);
        painter.setTransform(toDevice);
        painter.drawPath(outline);
    }
    QImage actual = blank();
    PixelStroker stroker;
    QVERIFY(stroker.begin(actual.rect(), Qt::black, 2.0, true));
    stroker.addPath(outline, toDevice);
    {
        QPainter painter(&actual);
        stroker.end(painter);
    }
    int solid = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const int want = qAlpha(expected.pixel(x, y));
            const int got = qAlpha(actual.pixel(x, y));
            if (want >= 224) {
                ++solid;
                QVERIFY2(got >= 128, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
            if (got >= 224)
                QVERIFY2(want >= 32, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(solid > 80);
}

void tst_PixelStroke::strokesUnderAMemoryLimit_data()
{
    QTest::addColumn<int>("limitMb");
    QTest::addColumn<QSize>("first");
    QTest::addColumn<bool>("firstByStroker");
    QTest::addColumn<QSize>("second");
    // The second area holds no more pixels than the first: it needs no more
    // memory, whatever its shape.
    QTest::newRow("a wide area, then a tall one")
        << 512 << QSize(16384, 1000) << true << QSize(1000, 16384);
    // Refused, so the painter strokes it; a small area after it is stroked.
    QTest::newRow("an area beyond the memory")
        << 32 << QSize(4096, 4096) << false << QSize(100, 100);
}

// Each row runs in a process of its own whose memory is limited: the
// sanitizers' allocator refuses larger blocks, or else the address space is
// bounded.
void tst_PixelStroke::strokesUnderAMemoryLimit()
{
    QFETCH(int, limitMb);
    QFETCH(QSize, first);
    QFETCH(bool, firstByStroker);
    QFETCH(QSize, second);
    const QByteArray row = QTest::currentDataTag();
    const QByteArray inChild = qgetenv("ZORBIX_STROKE_ROW");
    if (inChild.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZORBIX_STROKE_ROW"), QString::fromLatin1(row));
        environment.insert(
            QStringLiteral("ASAN_OPTIONS"),
            environment.value(QStringLiteral("ASAN_OPTIONS"))
                + QStringLiteral(":allocator_may_return_null=1:max_allocation_size_mb=")
                + QString::number(limitMb));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    { QStringLiteral("strokesUnderAMemoryLimit:") + QString::fromLatin1(row) });
        QVERIFY(child.waitForFinished(240000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAll().constData());
        return;
    }
#if !defined(__SANITIZE_ADDRESS__)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        QVERIFY(status.open(QIODevice::ReadOnly));
        qint64 used = 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                used = line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
        QVERIFY(used > 0);
        const rlimit limit { rlim_t(used + qint64(limitMb) * 2 * 1024 * 1024),
                             rlim_t(used + qint64(limitMb) * 2 * 1024 * 1024) };
        QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
    }
#endif
    PixelStroker stroker;
    const auto stroke = [&stroker](const QSize &size) {
        // What is drawn lands in a picture of the area's corner.
        QImage target(std::min(size.width(), 1000), std::min(size.height(), 1000),
                      QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        if (!stroker.begin(QRect(QPoint(0, 0), size), Qt::black, 2.0, true))
            return false;
        stroker.addPolyline(line({ 0, 0 }, { double(size.width()), double(size.height()) }));
        QPainter painter(&target);
        stroker.end(painter);
        painter.end();
        return qAlpha(target.pixel(10, 10 * size.height() / size.width())) > 0;
    };
    QCOMPARE(stroke(first), firstByStroker);
    QVERIFY(stroke(second));
}

ZORBIX_TEST_MAIN(tst_PixelStroke)
#include "tst_pixelstroke.moc"
