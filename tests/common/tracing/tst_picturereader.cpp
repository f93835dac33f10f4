/*
 * Writes small picture files into a temporary directory, reads them back through
 * Corvane::readPicture and checks size, resolution, orientation and the refusal of drawings. The
 * resolution test runs once per table row, and the row's kind selects both the writer and the file
 * name suffix. The tests share m_dir, so every file they write disappears with the test object.
 */
#include "common/tracing/picturereader.h"

#include "support/picturefiles.h"
#include "support/sheetphoto.h"
#include "support/testenvironment.h"

#include <QFile>

class tst_PictureReader : public QObject
{
    Q_OBJECT
private slots:
    void resolutionAsTheFileStatesIt_data();
    void resolutionAsTheFileStatesIt();
    void cameraOrientationApplied();
    void vectorPicturesRefused();

private:
    QTemporaryDir m_dir;
};

void tst_PictureReader::resolutionAsTheFileStatesIt_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("written"); // dots per metre given to Qt's writer
    QTest::addColumn<int>("read");
    // 150 dpi: Qt's JPEG reader makes 5905 of the 150 dpi it wrote.
    QTest::newRow("PNG 150 dpi") << "png" << 5906 << 5906;
    // 150 / 0.0254 is 5905.5 dots per metre, so 5906 is the rounded value and 5905 the truncated
    // one.
    QTest::newRow("JPEG 150 dpi") << "jpg" << 5906 << 5906;
    QTest::newRow("JPEG 72 dpi") << "jpg" << 2835 << 2835;
    QTest::newRow("absurd PNG resolution kept") << "png" << 1000000000 << 1000000000;
    // No statement: 96 dpi, never the screen's resolution.
    QTest::newRow("PNG without resolution") << "png-bare" << 5906 << 3780;
    // 96 / 0.0254 is 3779.5, rounded to 3780. The image itself still holds 5906, so 3780 shows
    // that the fallback was taken.
    QTest::newRow("JPEG without resolution") << "jpg-bare" << 5906 << 3780;
    QTest::newRow("BMP with a broken resolution") << "bmp-broken" << -1 << 3780;
}

void tst_PictureReader::resolutionAsTheFileStatesIt()
{
    QFETCH(QString, kind);
    QFETCH(int, written);
    QFETCH(int, read);
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::gray);
    // Skipped for the -1 row, whose bad value reaches the file only through
    // writeBmpWithDotsPerMeter().
    if (written > 0) {
        image.setDotsPerMeterX(written);
        image.setDotsPerMeterY(written);
    }
    // Gives names such as picture.jpg-bare, so in those rows the suffix is no known picture
    // format.
    const QString path = m_dir.filePath(QStringLiteral("picture.") + kind);
    if (kind == QLatin1String("png-bare"))
        QVERIFY(ZorbixTest::writePngWithoutResolution(image, path));
    else if (kind == QLatin1String("jpg-bare"))
        QVERIFY(ZorbixTest::writeJpegWithoutResolution(image, path));
    else if (kind == QLatin1String("bmp-broken"))
        QVERIFY(ZorbixTest::writeBmpWithDotsPerMeter(image, path, written));
    else
        QVERIFY(image.save(path, kind == QLatin1String("png") ? "PNG" : "JPG"));

    const QImage picture = Corvane::readPicture(path);
    QCOMPARE(picture.size(), QSize(30, 20));
    QCOMPARE(picture.dotsPerMeterX(), read);
    QCOMPARE(picture.dotsPerMeterY(), read);
}

void tst_PictureReader::cameraOrientationApplied()
{
    // Orientation 6 turns the stored pixels a quarter clockwise, so the dark
    // left side comes to the top.
    const QString path = m_dir.filePath(QStringLiteral("phone.jpg"));
    QVERIFY(ZorbixTest::writeSidewaysPhoto(path));

    QByteArray format;
    const QImage upright = Corvane::readPicture(path, &format);
    QCOMPARE(format, QByteArray("jpeg"));
    // A quarter turn swaps the sides: 30 x 40 here was stored as 40 x 30.
    QCOMPARE(upright.size(), QSize(30, 40));
    // JPEG is lossy, so the greys near the top and bottom edges are held against thresholds, not
    // exact values.
    QVERIFY(qGray(upright.pixel(15, 3)) < 60);
    QVERIFY(qGray(upright.pixel(15, 36)) > 200);
    QCOMPARE(upright.dotsPerMeterX(), 5906);
}

void tst_PictureReader::vectorPicturesRefused()
{
    // Whatever its name says: a drawing is not a picture to trace.
    const QString path = m_dir.filePath(QStringLiteral("drawing.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
               "<rect width=\"10\" height=\"10\"/></svg>");
    // Flushes the buffered bytes; a reader opening the path earlier could find the file still
    // empty.
    file.close();
    QVERIFY(Corvane::readPicture(path).isNull());
}

ZORBIX_TEST_MAIN(tst_PictureReader)
#include "tst_picturereader.moc"
