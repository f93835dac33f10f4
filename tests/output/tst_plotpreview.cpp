#include "output/plotpreview.h"
#include "support/testenvironment.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QtTest>

class tst_PlotPreview : public QObject
{
    Q_OBJECT

private slots:
    void fewColoursAreKeptAByteAPixel_data();
    void fewColoursAreKeptAByteAPixel();
};

namespace {

// A preview as the cut paints it: a white page, unsmoothed black outlines
// and a red frame line.
QImage outlines(QImage::Format format)
{
    QImage picture(203, 117, format);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(10, 10, 60, 40);
    painter.drawEllipse(QPointF(120, 60), 40, 30);
    painter.setPen(Qt::red);
    painter.drawLine(180, 0, 180, 116);
    return picture;
}

// Opaque colours, one after another, count of them.
QImage colours(int count)
{
    QImage picture(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int n = (y * picture.width() + x) % count;
            picture.setPixel(x, y, qRgb(n % 7 * 30, n / 7 % 7 * 30, n / 49 * 30));
        }
    }
    return picture;
}

// The picture as a label shows it.
QImage shown(const QPixmap &pixmap)
{
    QLabel label;
    label.setStyleSheet(QStringLiteral("background-color: white;"));
    label.setPixmap(pixmap);
    label.resize(pixmap.size() + QSize(20, 20));
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

void tst_PlotPreview::fewColoursAreKeptAByteAPixel_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("compacted");

    QTest::newRow("outlines, ARGB32") << outlines(QImage::Format_ARGB32) << true;
    QTest::newRow("outlines, RGB32") << outlines(QImage::Format_RGB32) << true;
    QTest::newRow("256 colours") << colours(256) << true;
    QTest::newRow("257 colours") << colours(257) << false;
    QImage seeThrough = outlines(QImage::Format_ARGB32);
    seeThrough.setPixel(5, 5, qRgba(0, 0, 0, 128));
    QTest::newRow("a see-through pixel") << seeThrough << false;
    QTest::newRow("nothing painted") << QImage() << false;
}

// A picture of few colours is held in a quarter of the bytes and shown the
// same, pixel for pixel; any other is left as it is.
void tst_PlotPreview::fewColoursAreKeptAByteAPixel()
{
    QFETCH(QImage, picture);
    QFETCH(bool, compacted);

    const QImage compact = compactPicture(picture);
    if (!compacted) {
        QCOMPARE(compact.format(), picture.format());
        QCOMPARE(compact, picture);
        return;
    }
    QCOMPARE(compact.format(), QImage::Format_Indexed8);
    QCOMPARE(compact.size(), picture.size());
    QVERIFY(compact.sizeInBytes() * 3 < picture.sizeInBytes());
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            QCOMPARE(compact.pixel(x, y), picture.pixel(x, y) | 0xff000000u);
    }
    // As the dialog shows it, against the four-byte picture the label showed.
    const QPixmap kept = QPixmap::fromImage(compact, Qt::NoFormatConversion);
    QCOMPARE(kept.toImage().format(), QImage::Format_Indexed8);
    QCOMPARE(shown(kept), shown(QPixmap::fromImage(picture)));
}

ZORBIX_TEST_MAIN(tst_PlotPreview)
#include "tst_plotpreview.moc"
