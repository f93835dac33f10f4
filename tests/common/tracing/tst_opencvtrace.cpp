/*
 * Checks the two steps that straighten a photographed sheet: getPerspectiveRectFromMark finds the
 * sheet's corners and its size in centimetres, and doPerspective writes a corrected picture for a
 * given quad and pixel size. Both work on files, so the tests first save a drawn picture in a
 * temporary directory that is renewed before each test function and data row. Quads share one
 * corner order throughout: top-left, bottom-left, bottom-right, top-right. The failure cases
 * expect an empty path and no output file, or a fallback quad where no sheet is found.
 */
#include "common/tracing/opencvtrace.h"

#include "support/sheetphoto.h"
#include "support/testenvironment.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>

class tst_OpenCVTrace : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void markFindsSheetInPhoto();
    void markFallsBackToWholeImage_data();
    void markFallsBackToWholeImage();
    void perspectiveKeepsSuffixAndResolution_data();
    void perspectiveKeepsSuffixAndResolution();
    void perspectiveMapsCornersInOrder();
    void perspectiveFailures_data();
    void perspectiveFailures();

private:
    QString writeImage(const QImage &image, const QString &name, const char *format = nullptr);
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A failed check here makes Qt Test skip the test function, so no test runs without a usable
// directory.
void tst_OpenCVTrace::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Returns an empty path when saving fails. A null format lets the suffix decide; the jpeg and bmp
// rows name their format.
QString tst_OpenCVTrace::writeImage(const QImage &image, const QString &name, const char *format)
{
    const QString path = m_dir->filePath(name);
    if (!image.save(path, format))
        return QString();
    return path;
}

static double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

void tst_OpenCVTrace::markFindsSheetInPhoto()
{
    const ZorbixTest::SheetPhoto photo = ZorbixTest::makeSheetPhoto();
    const QString path = writeImage(photo.image, QStringLiteral("photo.png"));
    Corvane::OpenCVTrace trace;
    double widthCm = 0, heightCm = 0;
    const QPolygon quad = trace.getPerspectiveRectFromMark(path, widthCm, heightCm);
    QCOMPARE(quad.size(), 4);
    // Comparing index by index checks the corner order as well as the positions: the right corners
    // in another order would fail.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(
            distance(quad[i], photo.cornersPx[i]) < 5.0,
            qPrintable(
                QStringLiteral("corner %1 at %2,%3").arg(i).arg(quad[i].x()).arg(quad[i].y())));
    // Longer of the two horizontal and of the two vertical sides, in centimetres.
    const auto &c = photo.cornersPx;
    // With the corner order used here, 0-3 and 1-2 are the top and bottom sides, 0-1 and 3-2 the
    // left and right ones. Perspective makes opposite sides differ in length, hence the maximum.
    const double widthPx = std::max(distance(c[0], c[3]), distance(c[1], c[2]));
    const double heightPx = std::max(distance(c[0], c[1]), distance(c[3], c[2]));
    QVERIFY(std::fabs(widthCm - widthPx * 100.0 / photo.dotsPerMeter) < 0.5);
    QVERIFY(std::fabs(heightCm - heightPx * 100.0 / photo.dotsPerMeter) < 0.5);
}

void tst_OpenCVTrace::markFallsBackToWholeImage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("widthCm");
    QTest::addColumn<double>("heightCm");
    // 300 x 200 px at 3000 dots per metre is 10 x 6.67 cm.
    QTest::newRow("plain grey") << "plain" << QSize(300, 200) << 10.0 << 200 * 100.0 / 3000;
    // The white patch is 60 x 30 = 1800 of 60000 pixels, so it must be passed over and the whole
    // image reported.
    QTest::newRow("sheet under a tenth")
        << "small" << QSize(300, 200) << 10.0 << 200 * 100.0 / 3000;
    QTest::newRow("unreadable") << "garbage" << QSize(1, 1) << 0.0 << 0.0;
}

void tst_OpenCVTrace::markFallsBackToWholeImage()
{
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(double, widthCm);
    QFETCH(double, heightCm);
    QString path;
    if (kind == QLatin1String("garbage")) {
        path = m_dir->filePath(QStringLiteral("broken.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
    } else {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        if (kind == QLatin1String("small")) {
            QPainter painter(&image);
            painter.fillRect(QRect(100, 80, 60, 30), Qt::white); // 3 % of the image
        }
        // The resolution has to be set before saving, since the centimetres expected from the file
        // depend on it.
        image.setDotsPerMeterX(3000);
        image.setDotsPerMeterY(3000);
        path = writeImage(image, QStringLiteral("plain.png"));
    }
    Corvane::OpenCVTrace trace;
    // Starting at -1 shows that both sizes are written even for an unreadable file, where zero is
    // expected.
    double w = -1, h = -1;
    const QPolygon quad = trace.getPerspectiveRectFromMark(path, w, h);
    QCOMPARE(quad.size(), 4);
    if (kind != QLatin1String("garbage")) {
        // Corners are the last pixel positions, 299 and 199, while the size counts all 300 and 200
        // pixels. Measuring from corner to corner would give 9.97 cm instead of 10, far outside
        // the tolerance below.
        const int r = size.width() - 1, b = size.height() - 1;
        QCOMPARE(
            quad,
            (QPolygon(QVector<QPoint> { QPoint(0, 0), QPoint(0, b), QPoint(r, b), QPoint(r, 0) })));
    }
    QVERIFY(std::fabs(w - widthCm) < 1e-9);
    QVERIFY(std::fabs(h - heightCm) < 1e-9);
}

void tst_OpenCVTrace::perspectiveKeepsSuffixAndResolution_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << "source.png" << QByteArray("png");
    QTest::newRow("jpeg") << "source.jpg" << QByteArray("jpeg");
    // The upper-case suffix is deliberate input: the result is expected to end in lower-case bmp.
    QTest::newRow("bmp") << "source.BMP" << QByteArray("bmp");
}

void tst_OpenCVTrace::perspectiveKeepsSuffixAndResolution()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    const QString source = writeImage(image, name, format.constData());
    QVERIFY(!source.isEmpty());

    Corvane::OpenCVTrace trace;
    // The folder is given with a trailing dot, yet the result must count as lying in the directory
    // itself.
    trace.setOutputFolder(m_dir->filePath(QStringLiteral(".")));
    const QPolygon quad(
        QVector<QPoint> { QPoint(10, 10), QPoint(10, 90), QPoint(190, 90), QPoint(190, 10) });
    const QString first = trace.doPerspective(source, quad, 321.7, 123.2);
    // The same source and quad again: the second call must choose another name, so that it does
    // not overwrite the first result.
    const QString second = trace.doPerspective(source, quad, 321, 123);
    QVERIFY(!first.isEmpty());
    QVERIFY(first != second);
    QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(m_dir->path()).absoluteFilePath());
    QCOMPARE(QFileInfo(first).suffix(), QFileInfo(name).suffix().toLower());
    QImageReader reader(first);
    QCOMPARE(reader.format(), format);
    const QImage out = reader.read();
    // The first call asked for 321.7 x 123.2, so the fractions are dropped, not rounded up to 322.
    QCOMPARE(out.size(), QSize(321, 123));
    // 11811 dots per metre is 300 dots per inch. One dot per inch is about 39 dots per metre, so
    // 20 allows half a step of rounding.
    QVERIFY(std::abs(out.dotsPerMeterX() - 11811) <= 20); // jpeg stores whole dots per inch
    QVERIFY(std::abs(out.dotsPerMeterY() - 11811) <= 20);
}

void tst_OpenCVTrace::perspectiveMapsCornersInOrder()
{
    // Each corner region of the quad has its own colour; the straightened image
    // must show them top-left, bottom-left, bottom-right, top-right, upright.
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        painter.fillRect(QRect(50, 40, 20, 20), Qt::red); // near top-left corner
        painter.fillRect(QRect(30, 240, 20, 20), Qt::green); // near bottom-left
        painter.fillRect(QRect(240, 250, 20, 20), Qt::blue); // near bottom-right
        painter.fillRect(QRect(230, 30, 20, 20), Qt::yellow); // near top-right
    }
    // Saved as png because the colours are compared exactly below; a lossy format would shift
    // them.
    const QString source = writeImage(image, QStringLiteral("corners.png"));
    Corvane::OpenCVTrace trace;
    trace.setOutputFolder(m_dir->path());
    // Each point is the outermost pixel of its own patch: the green one covers x 30 to 49 and y
    // 240 to 259, so its corner is (30, 259).
    const QPolygon quad(
        QVector<QPoint> { QPoint(50, 40), QPoint(30, 259), QPoint(259, 269), QPoint(249, 30) });
    const QString path = trace.doPerspective(source, quad, 100, 50);
    QVERIFY(!path.isEmpty());
    const QImage out(path);
    // Samples lie two pixels in from the edges of the 100 x 50 result (97 = 99 - 2, 47 = 49 - 2).
    // A 20 px patch shrinks to between four and five rows there, so these points stay inside it,
    // away from blended borders.
    QCOMPARE(out.pixelColor(2, 2), QColor(Qt::red));
    QCOMPARE(out.pixelColor(2, 47), QColor(Qt::green));
    QCOMPARE(out.pixelColor(97, 47), QColor(Qt::blue));
    QCOMPARE(out.pixelColor(97, 2), QColor(Qt::yellow));
}

void tst_OpenCVTrace::perspectiveFailures_data()
{
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QPolygon>("quad");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    const QPolygon quad(
        QVector<QPoint> { QPoint(0, 0), QPoint(0, 49), QPoint(49, 49), QPoint(49, 0) });
    QTest::newRow("zero width") << true << quad << 0.0 << 10.0;
    QTest::newRow("negative height") << true << quad << 10.0 << -5.0;
    // Positive, so a test for zero or less would let it through, yet it leaves no whole pixel.
    QTest::newRow("below one pixel") << true << quad << 0.5 << 10.0;
    // Every ordered comparison with NaN is false, so a check such as width <= 0 does not catch it.
    QTest::newRow("not a number") << true << quad << std::nan("") << 10.0;
    QTest::newRow("three points") << true
                                  << QPolygon(QVector<QPoint> { QPoint(0, 0), QPoint(0, 49),
                                                                QPoint(49, 49) })
                                  << 10.0 << 10.0;
    QTest::newRow("unreadable source") << false << quad << 10.0 << 10.0;
}

void tst_OpenCVTrace::perspectiveFailures()
{
    QFETCH(bool, readable);
    QFETCH(QPolygon, quad);
    QFETCH(double, width);
    QFETCH(double, height);
    // This file is never created; the unreadable row uses the path as it is.
    QString source = m_dir->filePath(QStringLiteral("missing.png"));
    if (readable) {
        QImage image(50, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        source = writeImage(image, QStringLiteral("ok.png"));
    }
    Corvane::OpenCVTrace trace;
    trace.setOutputFolder(m_dir->path());
    QCOMPARE(trace.doPerspective(source, quad, width, height), QString());
    QDir dir(m_dir->path());
    // A failed call must leave nothing behind. The pattern ties this check to the prefix of the
    // output names: if that prefix changes, the list is empty whatever happens. The source ok.png
    // does not match it.
    QCOMPARE(dir.entryList(QStringList { QStringLiteral("corrected-*") }, QDir::Files),
             QStringList());
}

ZORBIX_TEST_MAIN(tst_OpenCVTrace)
#include "tst_opencvtrace.moc"
