/*
 * Draws small pictures out of rectangles, saves them to a temporary directory and checks what
 * ImageTrace::trace makes of the saved files. The expected areas and edges come by hand from the
 * rectangles' pixel sizes and the scale passed to trace. The tests cover how outlines, holes and
 * islands nest, which part of a picture counts as foreground, and which outcome is reported when
 * the result is empty. Files go through a directory that is renewed before each test function and
 * data row, so no row can find a picture left by another.
 */
#include "common/tracing/imagetrace.h"

#include "platform/picturereader.h"
#include "support/sheetphoto.h"
#include "support/testenvironment.h"

#include <QPainter>

#include <cmath>
#include <optional>

namespace {

// Shared by all tests here, so that their results differ only by picture, scale and the reverse
// flag.
Corvane::TraceSetting dialogSetting()
{
    Corvane::TraceSetting setting;
    setting.setAlphaMax(0.5);
    setting.setOptiCurve(true);
    setting.setCurveTolerance(0.01);
    return setting;
}

// The tolerance is a fraction of the expected value: 750 with 0.02 accepts 735 to 765. An expected
// value of zero would accept only an exact zero.
bool near(double actual, double expected, double relative)
{
    return std::fabs(actual - expected) <= relative * std::fabs(expected);
}

} // namespace

class tst_ImageTrace : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void outlineWithHoleScaledAndUpsideUp();
    void islandInsideHoleIsOwnPolygon();
    void foregroundChoice_data();
    void foregroundChoice();
    void nothingToTrace_data();
    void nothingToTrace();

private:
    QString save(const QImage &image, const QString &name, const char *format = nullptr);
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and each data row. Assigning the new directory
// destroys the old one together with its files, which the "missing" row needs: input.png must not
// exist from an earlier row.
void tst_ImageTrace::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

// Returns an empty path when saving fails. With a null format Qt takes the format from the suffix
// of the name; a given format overrides the suffix.
QString tst_ImageTrace::save(const QImage &image, const QString &name, const char *format)
{
    const QString path = m_dir->filePath(name);
    return image.save(path, format) ? path : QString();
}

void tst_ImageTrace::outlineWithHoleScaledAndUpsideUp()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.fillRect(QRect(20, 10, 100, 60), Qt::black);
        painter.fillRect(QRect(40, 20, 20, 20), Qt::white);
        painter.fillRect(QRect(180, 90, 1, 1), Qt::black); // a speck, dropped
    }
    Corvane::ImageTrace tracer;
    const QList<Corvane::Polygon> polygons = tracer.trace(
        save(image, QStringLiteral("shape.png")), dialogSetting(), QPointF(0.5, 0.25), false);
    // A single polygon shows two things: the speck is gone, and the hole hangs below its outline
    // instead of standing beside it.
    QCOMPARE(polygons.size(), 1);
    QCOMPARE(polygons[0].children.size(), 1);
    QVERIFY(polygons[0].children[0].children.isEmpty());
    const double outer = ZorbixTest::pathArea(polygons[0].path);
    const double hole = ZorbixTest::pathArea(polygons[0].children[0].path);
    // The area is that of the outer ring alone: 100 x 60 px scaled by 0.5 x 0.25 is 750.
    // Subtracting the hole's 50 would give 700 and miss the 2 % tolerance.
    QVERIFY2(near(outer, 100 * 60 * 0.125, 0.02), qPrintable(QString::number(outer)));
    QVERIFY2(near(hole, 20 * 20 * 0.125, 0.05), qPrintable(QString::number(hole)));

    // Image rows count downwards, the trace upwards: rows 10..70 of 100 become y 30..90.
    const QRectF box = polygons[0].path.boundingRect();
    QVERIFY(std::fabs(box.left() - 10) < 0.5 && std::fabs(box.right() - 60) < 0.5);
    // top() is the smaller y, here the lower edge of the shape: (100 - 70) * 0.25 = 7.5 and (100 -
    // 10) * 0.25 = 22.5. Without the flip the box would span 2.5 to 17.5.
    QVERIFY(std::fabs(box.top() - 7.5) < 0.5 && std::fabs(box.bottom() - 22.5) < 0.5);
    // Every outline is closed.
    const QPainterPath &path = polygons[0].path;
    QCOMPARE(path.elementAt(path.elementCount() - 1).x, path.elementAt(0).x);
    QCOMPARE(path.elementAt(path.elementCount() - 1).y, path.elementAt(0).y);
}

void tst_ImageTrace::islandInsideHoleIsOwnPolygon()
{
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.fillRect(QRect(10, 10, 100, 100), Qt::black);
        painter.fillRect(QRect(30, 30, 60, 60), Qt::white);
        painter.fillRect(QRect(50, 50, 20, 20), Qt::black);
    }
    Corvane::ImageTrace tracer;
    const auto polygons = tracer.trace(save(image, QStringLiteral("ring.png")), dialogSetting(),
                                       QPointF(1, 1), false);
    // The island is a second top-level polygon, not a child of the hole. The checks also fix the
    // order: the ring first, then the island.
    QCOMPARE(polygons.size(), 2);
    QCOMPARE(polygons[0].children.size(), 1);
    QCOMPARE(polygons[1].children.size(), 0);
    QVERIFY(near(ZorbixTest::pathArea(polygons[1].path), 400, 0.05));
    QVERIFY(polygons[0].children[0].path.boundingRect().contains(polygons[1].path.boundingRect()));
}

void tst_ImageTrace::foregroundChoice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<double>("area");
    // Canvas 100 x 100 px, a 40 x 30 px square at (20, 20) of another kind.
    QTest::newRow("dark square on light") << "dark" << false << 1200.0;
    QTest::newRow("reversed: light square on dark") << "light" << true << 1200.0;
    QTest::newRow("opaque white square on transparent") << "alpha" << false << 1200.0;
    QTest::newRow("reversed transparency picks the clear part") << "alphaHole" << true << 1200.0;
    QTest::newRow("alpha channel fully opaque uses grey") << "opaqueAlpha" << false << 1200.0;
    QTest::newRow("png content under a jpg name") << "wrongSuffix" << false << 1200.0;
}

void tst_ImageTrace::foregroundChoice()
{
    QFETCH(QString, kind);
    QFETCH(bool, reverse);
    QFETCH(double, area);
    const QRect square(20, 20, 40, 30);
    QImage image(100, 100, QImage::Format_ARGB32);
    QString name = QStringLiteral("image.png");
    if (kind == QLatin1String("dark") || kind == QLatin1String("opaqueAlpha")
        || kind == QLatin1String("wrongSuffix")) {
        image.fill(QColor(230, 230, 230));
        QPainter(&image).fillRect(square, QColor(20, 20, 20));
        // The "opaqueAlpha" picture stays ARGB32 with every pixel at full alpha, so alpha alone
        // could not tell the square from its surroundings. The other two kinds lose the channel
        // here.
        if (kind != QLatin1String("opaqueAlpha"))
            image = image.convertToFormat(QImage::Format_RGB32);
        if (kind == QLatin1String("wrongSuffix"))
            name = QStringLiteral("image.jpg");
    } else if (kind == QLatin1String("light")) {
        image.fill(Qt::black);
        QPainter(&image).fillRect(square, Qt::white);
        image = image.convertToFormat(QImage::Format_RGB32);
    } else if (kind == QLatin1String("alpha")) {
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(square, Qt::white);
    } else { // alphaHole: opaque black everywhere except a clear square
        image.fill(Qt::black);
        QPainter painter(&image);
        // Source mode replaces the pixels. Under the default mode, painting with a transparent
        // colour would leave the black as it is and there would be no clear square.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(square, Qt::transparent);
    }
    // The format is forced to png because the suffix would otherwise decide, and image.jpg would
    // then really hold a jpeg.
    const QString path = save(image, name, "png");
    Corvane::ImageTrace tracer;
    const auto polygons = tracer.trace(path, dialogSetting(), QPointF(1, 1), reverse);
    // Choosing the surroundings instead would give an outline of about 100 x 100 px with the
    // square as its child, so both the child count and the area reveal a wrong choice.
    QCOMPARE(polygons.size(), 1);
    QVERIFY(polygons[0].children.isEmpty());
    QVERIFY2(near(ZorbixTest::pathArea(polygons[0].path), area, 0.03),
             qPrintable(QString::number(ZorbixTest::pathArea(polygons[0].path))));
}

void tst_ImageTrace::nothingToTrace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("outcome");
    const int unreadable = int(Corvane::ImageTrace::Outcome::Unreadable);
    QTest::newRow("missing file") << "missing" << unreadable;
    QTest::newRow("empty file") << "empty" << unreadable;
    QTest::newRow("not an image") << "text" << unreadable;
    QTest::newRow("one grey level") << "plain" << int(Corvane::ImageTrace::Outcome::NothingFound);
    // A picture the memory cannot hold is not an unreadable one.
    QTest::newRow("beyond the memory") << "large" << int(Corvane::ImageTrace::Outcome::OutOfMemory);
}

void tst_ImageTrace::nothingToTrace()
{
    QFETCH(QString, kind);
    QFETCH(int, outcome);
    const QString path = m_dir->filePath(QStringLiteral("input.png"));
    // Declared outside the branch so that a limit set there lives until after the trace, and left
    // empty for the other kinds.
    std::optional<Pictures::MemoryLimit> memory;
    if (kind == QLatin1String("plain") || kind == QLatin1String("large")) {
        QImage image(50, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(image.save(path));
        // Set only after the picture is saved. 50 x 50 pixels at four bytes each take 10000 bytes,
        // and the limit is one byte less.
        if (kind == QLatin1String("large"))
            memory.emplace(50 * 50 * 4 - 1);
    } else if (kind != QLatin1String("missing")) {
        // Opening for writing creates the file, so "empty" needs no further step. The file is
        // closed at the end of this block, which puts the text on disk before the trace reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("text"))
            file.write("hello");
    }
    Corvane::ImageTrace tracer;
    QVERIFY(tracer.trace(path, dialogSetting(), QPointF(1, 1), false).isEmpty());
    QCOMPARE(int(tracer.outcome()), outcome);
}

ZORBIX_TEST_MAIN(tst_ImageTrace)
#include "tst_imagetrace.moc"
