/*
 * Renders small SVG texts through the preview, image, document paint and cutout calls, then checks
 * size, pixel format and single pixels of the result. Edges are sought in thin probes, mostly
 * three pixels across the expected line, so rounding or antialiasing by a pixel does not fail a
 * check, while other probes require the space beside an edge to be empty. Colour tells the parts
 * apart: dark design outlines, red step marks, blue step numbers. Qt Test feeds each row of a
 * _data function to the function it is named after. Cutouts go to temporary folders and are read
 * back from there.
 */
#include "document/svgdocument.h"
#include "document/svgrendering.h"
#include "model/svgelementshape.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// The alpha test is needed because a cleared pixel reads as 0,0,0 with alpha 0 and would otherwise
// pass as black. On a transparent image a half-covered outline pixel still passes, since its
// colour stays black and only the alpha drops. Pure red and blue fail because one channel is at
// 255.
bool isInk(const QColor &colour)
{
    return colour.alpha() > 0 && colour.red() < 128 && colour.green() < 128 && colour.blue() < 128;
}

// Pure red blended over white passes only when it covers more than about 61 percent of the pixel,
// because green and blue must fall below 100 of 255. A probe therefore has to include a
// well-covered pixel of the mark, not just its soft border.
bool isRed(const QColor &colour)
{
    return colour.alpha() > 128 && colour.red() > 150 && colour.green() < 100
        && colour.blue() < 100;
}

// Mirrors isRed with the two channels exchanged. No pixel can pass both, since blue must be above
// 150 here and below 100 there.
bool isBlue(const QColor &colour)
{
    return colour.alpha() > 128 && colour.blue() > 150 && colour.red() < 100
        && colour.green() < 100;
}

// Whether any pixel of the rectangle (clipped to the image) passes the test.
template<class Test> bool anyIn(const QImage &image, const QRect &rect, Test test)
{
    // Clipping lets callers probe across the border, for example from x = -1, without reading
    // outside the image. A rectangle wholly outside becomes empty, so the loops do not run and the
    // result is false; a negated check on it would pass without looking at a single pixel.
    const QRect area = rect.intersected(image.rect());
    // QRect's bottom() and right() name the last pixel inside, top + height - 1, so the loops need
    // <= to reach it.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (test(image.pixelColor(x, y)))
                return true;
        }
    }
    return false;
}

bool inkIn(const QImage &image, const QRect &rect)
{
    return anyIn(image, rect, isInk);
}

// Looks at alpha alone, so even the faintest drawn pixel of whatever colour makes this false.
bool transparentEverywhere(const QImage &image)
{
    return !anyIn(image, image.rect(), [](const QColor &c) { return c.alpha() != 0; });
}

// QString::number writes a double with up to six significant digits, so 30.7 stays "30.7" and
// 15000 stays "15000"; values needing more digits would be rounded. The rectangle carries no fill
// or stroke attributes, and the tests count on it being drawn as a dark outline with an empty
// inside.
QString rectSvg(double x, double y, double w, double h)
{
    return QStringLiteral("<svg><rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/></svg>")
        .arg(QString::number(x), QString::number(y), QString::number(w), QString::number(h));
}

// A photo of width x height pixels in one colour at dotsPerMm, as base64 PNG.
QString photoBase64(int width, int height, int dotsPerMm, const QColor &colour)
{
    // A new QImage has undefined pixels, so it must be filled before it is saved.
    QImage photo(width, height, QImage::Format_ARGB32);
    photo.fill(colour);
    // Qt keeps the resolution in dots per metre: 4 dots per millimetre become 4000. PNG stores
    // this with the pixels, so it survives the way through the base64 text.
    photo.setDotsPerMeterX(dotsPerMm * 1000);
    photo.setDotsPerMeterY(dotsPerMm * 1000);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before the save, or no bytes would reach the array.
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

// Holds no fields: each test builds its own documents, images and folders, so the tests do not
// depend on the order in which they run.
class tst_SvgRendering : public QObject
{
    Q_OBJECT

private slots:
    void previewCountsEveryTopLevelNode();
    void previewWithoutExtentIsBlank();
    void previewAtReferenceSizeKeepsPositions();
    void thumbnailCentresAlongTheShorterSide_data();
    void thumbnailCentresAlongTheShorterSide();
    void plotThumbnailIsNotOffset();
    void stripPreviewMarksEveryStep_data();
    void stripPreviewMarksEveryStep();
    void stripPreviewStartsAtTheCropCorner();
    void framePreviewDrawsPageAndMarks();
    void imageSize_data();
    void imageSize();
    void imageBackgroundFollowsFormat();
    void writtenOriginMovesNothing();
    void documentPaintPutsMatrixInFront();
    void viewportSizeIsTruncated();
    void cutoutKeepsOnlyTheOutlinedParts();
    void cutoutNameStaysInsideTheFolder_data();
    void cutoutNameStaysInsideTheFolder();
    void cutoutsOfTheSelection();
};

void tst_SvgRendering::previewCountsEveryTopLevelNode()
{
    // Starts at a value no count can have, so the check shows that the call overwrites the
    // variable instead of adding to it or leaving it alone.
    int pieces = -5;
    const QImage image = renderSvgPreview(
        pieces, QStringLiteral("<svg><defs/><rect width=\"30\" height=\"20\"/></svg>"), 60, 40,
        QRectF(), 0, 0, 0, QRectF());
    // The empty defs element counts beside the rect although it draws nothing.
    QCOMPARE(pieces, 2);
    QCOMPARE(image.size(), QSize(60, 40));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
}

void tst_SvgRendering::previewWithoutExtentIsBlank()
{
    // The nonzero start proves that the count is written even when there is nothing to draw.
    int pieces = 7;
    QImage image
        = renderSvgPreview(pieces, QStringLiteral("<svg/>"), 300, 300, QRectF(), 0, 0, 0, QRectF());
    QCOMPARE(pieces, 0);
    // The requested 300 x 300 is not honoured without an extent; a 32 x 32 transparent image comes
    // back instead of a null one.
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(transparentEverywhere(image));

    // A single point has no extent either.
    image = renderSvgPreview(pieces, QStringLiteral("<svg><path d=\"M5 5\"/></svg>"), -1, -1,
                             QRectF(), 0, 0, 0, QRectF());
    QCOMPARE(image.size(), QSize(32, 32));
}

void tst_SvgRendering::previewAtReferenceSizeKeepsPositions()
{
    int pieces = 0;
    // A width and height of -1 ask for the design's own extent. The fractions are cut off, not
    // rounded: 30.7 x 20.4 gives 30 x 20.
    const QImage image = renderSvgPreview(pieces, rectSvg(10, 10, 30.7, 20.4), -1, -1, QRectF(), 0,
                                          0, 0, QRectF());
    QCOMPARE(image.size(), QSize(30, 20));
    // Drawn at scale 1 where it is: the left and top edges at 10.
    QVERIFY(inkIn(image, QRect(9, 15, 3, 1)));
    // The size follows the extent but the drawing is not moved to the origin. The rectangle spans
    // 10 to 40.7 across a 30 pixel image, so its right and bottom edges fall outside and are not
    // probed.
    QVERIFY(inkIn(image, QRect(20, 9, 1, 3)));
    QVERIFY(!inkIn(image, QRect(0, 0, 8, 20)));
    // The probe lies inside the rectangle, so it also shows that the shape is outlined and not
    // filled.
    QVERIFY(!inkIn(image, QRect(12, 12, 18, 8)));
}

void tst_SvgRendering::thumbnailCentresAlongTheShorterSide_data()
{
    // The corners are the pixel positions expected in a 300 x 300 image. The scale is 300 divided
    // by the longer side, and the space left along the shorter side is split evenly.
    QTest::addColumn<QSizeF>("design");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QPoint>("bottomRight");

    // 200 x 100: o = 1.5, moved down by 50 units (75 pixels).
    QTest::newRow("wide") << QSizeF(200, 100) << QPoint(0, 75) << QPoint(300, 225);
    // The wide case with its axes exchanged: 100 units become 150 pixels, leaving 75 on the left
    // and on the right.
    QTest::newRow("tall") << QSizeF(100, 200) << QPoint(75, 0) << QPoint(225, 300);
    // Scale 2 fills the image in both directions, so there is no offset.
    QTest::newRow("square") << QSizeF(150, 150) << QPoint(0, 0) << QPoint(300, 300);
}

void tst_SvgRendering::thumbnailCentresAlongTheShorterSide()
{
    QFETCH(QSizeF, design);
    QFETCH(QPoint, topLeft);
    QFETCH(QPoint, bottomRight);

    int pieces = 0;
    const QImage image = renderSvgPreview(pieces, rectSvg(0, 0, design.width(), design.height()),
                                          300, 300, QRectF(), 0, 0, 0, QRectF());
    QCOMPARE(image.size(), QSize(300, 300));
    // The edges are probed at their middle, away from the corners, where the crossing edge could
    // supply the ink instead.
    const int midX = (topLeft.x() + bottomRight.x()) / 2;
    const int midY = (topLeft.y() + bottomRight.y()) / 2;
    // Top and left edges where the offset puts them, nothing before them.
    QVERIFY(inkIn(image, QRect(midX, topLeft.y() - 1, 1, 3)));
    QVERIFY(inkIn(image, QRect(topLeft.x() - 1, midY, 3, 1)));
    // With an offset of 0 there is no empty band to check, and the height handed to QRect would be
    // negative. For 75 the band covers rows 0 to 72, clear of the edge.
    if (topLeft.y() > 2)
        QVERIFY(!inkIn(image, QRect(0, 0, 300, topLeft.y() - 2)));
    if (topLeft.x() > 2)
        QVERIFY(!inkIn(image, QRect(0, 0, topLeft.x() - 2, 300)));
    // An edge at 300 lies just past the last pixel, 299, so its ink may be missing. These checks
    // run only where the edge falls inside.
    if (bottomRight.y() < 298)
        QVERIFY(inkIn(image, QRect(midX, bottomRight.y() - 1, 1, 3)));
    if (bottomRight.x() < 298)
        QVERIFY(inkIn(image, QRect(bottomRight.x() - 1, midY, 3, 1)));
}

void tst_SvgRendering::plotThumbnailIsNotOffset()
{
    // A 15000 x 1520 canvas at 512 x 51: the scales differ by less than
    // 0.001, so o = 512 / 15001 along both axes and nothing moves.
    int pieces = 0;
    // The other scale is 51 / 1521, about 0.0335 against 0.0341. Here the canvas rectangle sets
    // the extent, not the much smaller shape.
    const QImage image = renderSvgPreview(pieces, rectSvg(7500, 760, 3000, 500), 512, 51,
                                          QRectF(0, 0, 15000, 1520), 0, 0, 0, QRectF());
    QCOMPARE(image.size(), QSize(512, 51));
    const double o = 512.0 / 15001.0;
    // 7500 x o is about 255.98 and 760 x o about 25.94; cut to 255 and 25, the three-pixel probes
    // still include 256 and 26, where the edges mostly fall.
    const int left = int(7500 * o);
    const int top = int(760 * o);
    QVERIFY(inkIn(image, QRect(left - 1, top + 5, 3, 1)));
    QVERIFY(inkIn(image, QRect(left + 20, top - 1, 1, 3)));
    // The page is white inside.
    QCOMPARE(image.pixelColor(100, 10), QColor(Qt::white));
}

void tst_SvgRendering::stripPreviewMarksEveryStep_data()
{
    // Steps are 500 units apart in a crop 1600 wide, so marks can fall at 500, 1000 and 1500 and
    // nowhere else.
    QTest::addColumn<int>("tickCount");
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<QList<int>>("unmarked");

    // Ten steps are allowed but three fit, so the crop is the limit here. The positions 250 and
    // 1250 lie midway between steps and must stay free.
    QTest::newRow("all steps") << 10 << QList<int> { 500, 1000, 1500 } << QList<int> { 250, 1250 };
    // Here the count is the limit: the third step fits in the crop but must not be drawn.
    QTest::newRow("two numbered") << 2 << QList<int> { 500, 1000 } << QList<int> { 1500 };
    QTest::newRow("none") << 0 << QList<int> {} << QList<int> { 500, 1000, 1500 };
}

void tst_SvgRendering::stripPreviewMarksEveryStep()
{
    QFETCH(int, tickCount);
    QFETCH(QList<int>, marked);
    QFETCH(QList<int>, unmarked);

    // Crop 1600 wide at the origin: reference size 1599 x 199, scale 1.
    int pieces = 0;
    // The size is one less than the crop in each direction. With -1 for width and height that size
    // is used as it is, so positions in units equal positions in pixels.
    const QImage image = renderSvgPreview(pieces, rectSvg(100, 50, 100, 50), -1, -1, QRectF(), 1,
                                          tickCount, 500, QRectF(0, 0, 1600, 200));
    QCOMPARE(image.size(), QSize(1599, 199));
    for (int x : marked) {
        // Row 100 is far from the ends of the strip, so a red pixel there means a line running
        // through it and not a short tick at the border.
        QVERIFY2(anyIn(image, QRect(x - 1, 100, 3, 1), isRed), qPrintable(QString::number(x)));
        // Its number in the strip to its left.
        QVERIFY2(anyIn(image, QRect(x - 500, 0, 499, 199), isBlue), qPrintable(QString::number(x)));
    }
    for (int x : unmarked)
        QVERIFY2(!anyIn(image, QRect(x - 1, 0, 3, 199), isRed), qPrintable(QString::number(x)));
    // White page, design on it.
    QCOMPARE(image.pixelColor(300, 150), QColor(Qt::white));
    // The design's left edge at 100, at a height between its top (50) and bottom (100).
    QVERIFY(inkIn(image, QRect(99, 75, 3, 1)));
}

void tst_SvgRendering::stripPreviewStartsAtTheCropCorner()
{
    // The crop's corner lands on the image origin at any scale, where the
    // strip marks are drawn as well.
    int pieces = 0;
    // A crop of 1601 x 201 has the reference size 1600 x 200, which makes 800 x 100 a scale of
    // exactly one half.
    const QImage image = renderSvgPreview(pieces, rectSvg(1200, 40, 200, 100), 800, 100, QRectF(),
                                          1, 10, 500, QRectF(1000, 0, 1601, 201));
    QCOMPARE(image.size(), QSize(800, 100));
    // o = 0.5: the rectangle's left edge at (1200 - 1000) x 0.5 = 100.
    QVERIFY(inkIn(image, QRect(99, 40, 3, 1)));
    // If the crop corner were not subtracted, the edge would be looked for at 600 and this check
    // alone could not notice; it guards against ink before the edge, while the probe above fixes
    // the place.
    QVERIFY(!inkIn(image, QRect(0, 10, 97, 80)));
    // The mark of unit 1500 at (1500 - 1000) x 0.5 = 250.
    QVERIFY(anyIn(image, QRect(249, 50, 3, 1), isRed));
}

void tst_SvgRendering::framePreviewDrawsPageAndMarks()
{
    int pieces = 0;
    const QImage image = renderSvgPreview(pieces, rectSvg(100, 20, 50, 50), -1, -1,
                                          QRectF(0, 0, 1000, 100), 1, 3, 250, QRectF());
    // Without a crop the frame sets the size, and it comes out one larger than the 1000 x 100
    // canvas, whereas a crop gives one less.
    QCOMPARE(image.size(), QSize(1001, 101));
    for (int x : { 250, 500, 750 })
        QVERIFY2(anyIn(image, QRect(x - 1, 50, 3, 1), isRed), qPrintable(QString::number(x)));
    // Only three are drawn.
    QVERIFY(!anyIn(image, QRect(999, 50, 2, 1), isRed));
    QCOMPARE(image.pixelColor(600, 10), QColor(Qt::white));
    QVERIFY(inkIn(image, QRect(99, 40, 3, 1)));
}

void tst_SvgRendering::imageSize_data()
{
    // Whole-number width and height win; otherwise the third and fourth numbers of the viewBox are
    // used. An invalid QSize in a row means that no image is expected.
    QTest::addColumn<QString>("rootAttributes");
    QTest::addColumn<QSize>("size");

    QTest::newRow("plain integers") << "width=\"300\" height=\"200\"" << QSize(300, 200);
    QTest::newRow("millimetres use the viewBox")
        << "width=\"150mm\" height=\"20mm\" viewBox=\"0 0 150 20\"" << QSize(150, 20);
    QTest::newRow("comma viewBox") << "viewBox=\"0,0,300,200\"" << QSize(300, 200);
    QTest::newRow("semicolon viewBox") << "viewBox=\"0;0;30;20\"" << QSize(30, 20);
    // Comma and blank each split the list, so "0, 0, 300, 200" has three empty parts between its
    // four numbers and is rejected. With "mm" in width and height nothing else can supply a size.
    QTest::newRow("comma and blank give seven parts")
        << "width=\"15mm\" height=\"2mm\" viewBox=\"0, 0, 300, 200\"" << QSize();
    // One unreadable side discards both: the valid height of 200 gives way to the viewBox's 50.
    QTest::newRow("fractions are not integers")
        << "width=\"300.5\" height=\"200\" viewBox=\"0 0 40 50\"" << QSize(40, 50);
    QTest::newRow("percent") << "width=\"100%\" height=\"100%\" viewBox=\"0 0 64 48\""
                             << QSize(64, 48);
    // A width and height of 1 are whole numbers but are not accepted as an image size.
    QTest::newRow("too small") << "width=\"1\" height=\"1\" viewBox=\"0 0 8 9\"" << QSize(8, 9);
}

void tst_SvgRendering::imageSize()
{
    QFETCH(QString, rootAttributes);
    QFETCH(QSize, size);

    const QImage image
        = renderSvgImage(QLatin1String("<svg ") + rootAttributes
                             + QLatin1String("><rect width=\"5\" height=\"5\"/></svg>"),
                         QStringLiteral("png"));
    // QSize() holds -1 x -1, so it is invalid and works as the marker for the null-image row.
    if (!size.isValid()) {
        QVERIFY(image.isNull());
        return;
    }
    QCOMPARE(image.size(), size);
}

void tst_SvgRendering::imageBackgroundFollowsFormat()
{
    const QString text
        = QStringLiteral("<svg width=\"40\" height=\"30\">"
                         "<rect x=\"10\" y=\"10\" width=\"20\" height=\"10\"/></svg>");
    const QImage jpg = renderSvgImage(text, QStringLiteral("jpg"));
    // The format has no alpha channel, so the background must be painted white; the png below
    // keeps its alpha and stays clear.
    QCOMPARE(jpg.format(), QImage::Format_RGB32);
    QCOMPARE(jpg.pixelColor(2, 2), QColor(Qt::white));
    QVERIFY(inkIn(jpg, QRect(9, 15, 3, 1)));

    const QImage png = renderSvgImage(text, QStringLiteral("png"));
    QCOMPARE(png.format(), QImage::Format_ARGB32);
    QCOMPARE(png.pixelColor(2, 2).alpha(), 0);
    QVERIFY(inkIn(png, QRect(9, 15, 3, 1)));
    // One pixel per unit: the right edge at 30.
    QVERIFY(inkIn(png, QRect(29, 15, 3, 1)));
    // Starts at 33, past the soft border of the edge at 30, and reaches the last column of the 40
    // wide image.
    QVERIFY(!inkIn(png, QRect(33, 0, 7, 30)));

    // Without a readable size the image is null; an empty text still has a
    // root (sized to the canvas), so only the size decides.
    QVERIFY(renderSvgImage(QStringLiteral("<svg width=\"a\" height=\"b\"/>"), QStringLiteral("jpg"))
                .isNull());
}

void tst_SvgRendering::writtenOriginMovesNothing()
{
    // Text written from a loaded design keeps "originx"/"originy" while its
    // shapes already sit where the origin put them.
    const QString text = QStringLiteral("<svg width=\"40\" height=\"30\" originx=\"20\" "
                                        "originy=\"15\"><rect x=\"10\" y=\"10\" "
                                        "width=\"20\" height=\"10\"/></svg>");
    const QImage png = renderSvgImage(text, QStringLiteral("png"));
    // Row 15 lies within the rectangle's 10 to 20. Moving it by another 15 units up or down would
    // take it off this row, so both probes would miss.
    QVERIFY(inkIn(png, QRect(9, 15, 3, 1)));
    QVERIFY(inkIn(png, QRect(29, 15, 3, 1)));

    int pieces = 0;
    const QImage preview = renderSvgPreview(
        pieces,
        QStringLiteral(
            "<svg originx=\"20\" originy=\"15\"><rect width=\"20\" height=\"10\"/></svg>"),
        -1, -1, QRectF(), 0, 0, 0, QRectF());
    // The preview's size comes from the shape alone, and its left edge stays in the first columns;
    // the origin adds neither space nor offset.
    QCOMPARE(preview.size(), QSize(20, 10));
    QVERIFY(inkIn(preview, QRect(0, 3, 2, 4)));
}

void tst_SvgRendering::documentPaintPutsMatrixInFront()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, rectSvg(10, 10, 20, 20));
    QImage image(100, 100, QImage::Format_ARGB32);
    // Clears the image to transparent, as new pixels are undefined and could pass for ink.
    image.fill(0);
    {
        // The inner scope ends the painter before the image is read and cleared for the second
        // run.
        QPainter painter(&image);
        painter.translate(50, 50); // reset by the paint
        const CSVGMatrix twice(2, 0, 0, 2, 0, 0);
        doc.paint(&painter, &twice);
    }
    // The rectangle from 10 to 30 is doubled to 20 to 60. Had the painter's own shift by 50
    // survived, the left edge would be at 70 or further right.
    QVERIFY(inkIn(image, QRect(19, 40, 3, 1)));
    QVERIFY(inkIn(image, QRect(59, 40, 3, 1)));
    QVERIFY(!inkIn(image, QRect(0, 0, 17, 100)));

    image.fill(0);
    {
        QPainter painter(&image);
        // Without a matrix the design is drawn unscaled, with its left edge at 10.
        doc.paint(&painter, nullptr);
    }
    QVERIFY(inkIn(image, QRect(9, 20, 3, 1)));
}

void tst_SvgRendering::viewportSizeIsTruncated()
{
    CSVGDocument doc;
    // Both flags are cleared first, so finding them set afterwards shows that the size change
    // raised them.
    doc.setBackgroundRefresh(false);
    doc.setMarkerRefresh(false);
    doc.setViewportSize(800.9, 300.2);
    QCOMPARE(doc.viewportSize(), QSize(800, 300));
    QVERIFY(doc.needsBackgroundRefresh());
    QVERIFY(doc.needsMarkerRefresh());
}

void tst_SvgRendering::cutoutKeepsOnlyTheOutlinedParts()
{
    // A 100 x 80 pixel photo at 4 dots per millimetre, 25 x 20 mm, placed by
    // its transform at (50, 30); two outlines inside, one sticking out.
    const QString svg
        = QStringLiteral("<svg><image id=\"photo\" width=\"25\" height=\"20\" "
                         "transform=\"translate(50,30)\" xlink:href=\"data:image/png;base64,%1\"/>"
                         "<rect x=\"52\" y=\"32\" width=\"5\" height=\"5\"/>"
                         "<rect x=\"60\" y=\"40\" width=\"5\" height=\"5\"/>"
                         "<rect x=\"70\" y=\"45\" width=\"10\" height=\"10\"/></svg>")
              .arg(photoBase64(100, 80, 4, QColor(200, 0, 0)));
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, svg);
    QTemporaryDir folder;
    QVERIFY(doc.exportImageCutout(doc.getElementById(QStringLiteral("photo")), folder.path()));

    const QImage cutout(QDir(folder.path()).filePath(QStringLiteral("photo.png")));
    QCOMPARE(cutout.size(), QSize(100, 80));
    // Takes design coordinates and returns the photo pixel there: take off the photo's corner
    // (50,30), then 4 pixels per unit. For example (54.5, 34.5) gives pixel (18, 18), inside the
    // first outline.
    const auto at = [&cutout](double xMm, double yMm) {
        return cutout.pixelColor(int((xMm - 50) * 4), int((yMm - 30) * 4));
    };
    // PNG keeps colours exactly, so the kept parts can be compared with the fill colour without a
    // tolerance.
    QCOMPARE(at(54.5, 34.5), QColor(200, 0, 0));
    QCOMPARE(at(62.5, 42.5), QColor(200, 0, 0));
    QCOMPARE(at(51, 31).alpha(), 0);
    // Between the two outlines: the first ends at (57,37) and the second begins at (60,40).
    QCOMPARE(at(58.5, 38.5).alpha(), 0);
    // The outline that sticks out does not clip.
    QCOMPARE(at(72, 47).alpha(), 0);
}

void tst_SvgRendering::cutoutNameStaysInsideTheFolder_data()
{
    // The written name is what follows the last slash or backslash, plus ".png". An empty entry
    // means that the export must refuse and write nothing.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("written");

    QTest::newRow("parent folder") << "../x"
                                   << "x.png";
    QTest::newRow("absolute") << "/tmp/elsewhere/y"
                              << "y.png";
    QTest::newRow("backslashes") << "..\\..\\z"
                                 << "z.png";
    QTest::newRow("dot dot") << ".." << QString();
    // Nothing follows the slash, so no name is left, and the part before it is not used instead.
    QTest::newRow("trailing slash") << "x/" << QString();
}

void tst_SvgRendering::cutoutNameStaysInsideTheFolder()
{
    QFETCH(QString, id);
    QFETCH(QString, written);

    QTemporaryDir outer;
    // The target is a subfolder of the temporary folder, so a file written one level up by "../x"
    // would still land where the test looks and be removed with it.
    const QString folder = QDir(outer.path()).filePath(QStringLiteral("cutouts"));
    QVERIFY(QDir().mkpath(folder));
    const QString svg = QStringLiteral("<svg><image width=\"10\" height=\"10\" "
                                       "xlink:href=\"data:image/png;base64,%1\"/></svg>")
                            .arg(photoBase64(10, 10, 1, Qt::green));
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, svg);
    // The image has no id in the text, so it is reached by its position and given the id under
    // test afterwards.
    CSVGElement *image = doc.getRootElement()->child(0);
    image->setAttribute(QStringLiteral("id"), id, false);

    QCOMPARE(doc.exportImageCutout(image, folder), !written.isEmpty());
    const QStringList inside = QDir(folder).entryList(QDir::Files);
    QCOMPARE(inside, written.isEmpty() ? QStringList() : QStringList { written });
    // The listing takes files only, so the cutouts folder itself does not show up and the list
    // must be empty.
    QCOMPARE(QDir(outer.path()).entryList(QDir::Files), QStringList());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/elsewhere/y.png")));
}

void tst_SvgRendering::cutoutsOfTheSelection()
{
    const QString photo = photoBase64(8, 8, 1, Qt::blue);
    const QString svg = QStringLiteral("<svg><image id=\"a\" width=\"8\" height=\"8\" "
                                       "xlink:href=\"data:image/png;base64,%1\"/>"
                                       "<image id=\"b\" width=\"8\" height=\"8\" "
                                       "xlink:href=\"data:image/png;base64,%1\"/>"
                                       "<image id=\"bad\" width=\"8\" height=\"8\" "
                                       "xlink:href=\"data:image/png;base64,AAAA\"/>"
                                       "<rect id=\"r\" width=\"4\" height=\"4\"/></svg>")
                            .arg(photo);
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, svg);
    // Leaves "b" out of the selection. Of the three chosen, "bad" has image data that yields no
    // picture and "r" is no image; neither may stop "a" from being written.
    for (const char *id : { "a", "bad", "r" })
        doc.selectElement(doc.getElementById(QString::fromLatin1(id)), Qt::green);
    QTemporaryDir folder;
    doc.exportImageCutouts(folder.path());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("a.png") });
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included at the
// end, after the class is known.
ZORBIX_TEST_MAIN(tst_SvgRendering)
#include "tst_svgrendering.moc"
