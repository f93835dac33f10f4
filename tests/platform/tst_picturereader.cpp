#include "platform/picturereader.h"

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
    void memoryShortageIsNamed();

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
    QTest::newRow("JPEG 150 dpi") << "jpg" << 5906 << 5906;
    QTest::newRow("JPEG 72 dpi") << "jpg" << 2835 << 2835;
    // What no picture states is a broken header: 96 dpi, below 10 or above
    // 10,000 dots per inch.
    QTest::newRow("PNG at 1 dot per metre") << "png" << 1 << 3780;
    QTest::newRow("PNG at 2e9 dots per metre") << "png" << 2000000000 << 3780;
    QTest::newRow("JPEG at 5 dpi") << "jpg" << 197 << 3780;
    QTest::newRow("JPEG at 10 dpi") << "jpg" << 394 << 394;
    QTest::newRow("PNG at 10,000 dpi") << "png" << 393701 << 393701;
    QTest::newRow("PNG above 10,000 dpi") << "png" << 393702 << 3780;
    // No statement: 96 dpi, never the screen's resolution.
    QTest::newRow("PNG without resolution") << "png-bare" << 5906 << 3780;
    QTest::newRow("JPEG without resolution") << "jpg-bare" << 5906 << 3780;
    QTest::newRow("BMP with a broken resolution") << "bmp-broken" << -1 << 3780;
    // A stated resolution that happens to be the screen's is still stated
    // (the test also runs at 192 dpi).
    QTest::newRow("BMP 192 dpi") << "bmp" << 7559 << 7559;
    QTest::newRow("BMP 96 dpi") << "bmp" << 3780 << 3780;
    QTest::newRow("BMP without resolution") << "bmp-broken" << 0 << 3780;
    // A format without any resolution data states none.
    QTest::newRow("PPM") << "ppm" << 7559 << 3780;
}

void tst_PictureReader::resolutionAsTheFileStatesIt()
{
    QFETCH(QString, kind);
    QFETCH(int, written);
    QFETCH(int, read);
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::gray);
    if (written > 0) {
        image.setDotsPerMeterX(written);
        image.setDotsPerMeterY(written);
    }
    const QString path = m_dir.filePath(QStringLiteral("picture.") + kind);
    if (kind == QLatin1String("png-bare"))
        QVERIFY(ZorbixTest::writePngWithoutResolution(image, path));
    else if (kind == QLatin1String("jpg-bare"))
        QVERIFY(ZorbixTest::writeJpegWithoutResolution(image, path));
    else if (kind == QLatin1String("bmp-broken"))
        QVERIFY(ZorbixTest::writeBmpWithDotsPerMeter(image, path, written));
    else
        QVERIFY(image.save(path, kind.toUpper().toLatin1().constData()));

    const QImage picture = Pictures::read(path);
    QCOMPARE(picture.size(), QSize(30, 20));
    QCOMPARE(picture.dotsPerMeterX(), read);
    QCOMPARE(picture.dotsPerMeterY(), read);
    // The header alone says the same, without the pixels.
    const Pictures::Header header = Pictures::readHeader(path);
    QVERIFY(header.isValid());
    QCOMPARE(header.size, QSize(30, 20));
    QCOMPARE(header.dotsPerMeterX, read);
    QCOMPARE(header.dotsPerMeterY, read);
}

void tst_PictureReader::cameraOrientationApplied()
{
    // Orientation 6 turns the stored pixels a quarter clockwise, so the dark
    // left side comes to the top.
    const QString path = m_dir.filePath(QStringLiteral("phone.jpg"));
    QVERIFY(ZorbixTest::writeSidewaysPhoto(path));

    QByteArray format;
    const QImage upright = Pictures::read(path, &format);
    QCOMPARE(format, QByteArray("jpeg"));
    QCOMPARE(upright.size(), QSize(30, 40));
    QVERIFY(qGray(upright.pixel(15, 3)) < 60);
    QVERIFY(qGray(upright.pixel(15, 36)) > 200);
    QCOMPARE(upright.dotsPerMeterX(), 5906);
    QCOMPARE(Pictures::readHeader(path).size, QSize(30, 40));
}

void tst_PictureReader::vectorPicturesRefused()
{
    // Whatever its name says: a drawing is not a picture to trace.
    const QString path = m_dir.filePath(QStringLiteral("drawing.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
               "<rect width=\"10\" height=\"10\"/></svg>");
    file.close();
    QVERIFY(Pictures::read(path).isNull());
    QVERIFY(!Pictures::readHeader(path).isValid());
}

void tst_PictureReader::memoryShortageIsNamed()
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QString path = m_dir.filePath(QStringLiteral("large.png"));
    QVERIFY(image.save(path));
    Pictures::Failure failure = Pictures::Failure::None;
    {
        // Too little for 300 x 200 x 4 bytes.
        const Pictures::MemoryLimit limit(200000);
        QVERIFY(Pictures::read(path, nullptr, &failure).isNull());
        QCOMPARE(failure, Pictures::Failure::OutOfMemory);
        QVERIFY(Pictures::allocate(QSize(300, 200), QImage::Format_RGB32).isNull());
    }
    QVERIFY(!Pictures::read(path, nullptr, &failure).isNull());
    QCOMPARE(failure, Pictures::Failure::None);
    QVERIFY(Pictures::read(m_dir.filePath(QStringLiteral("none.png")), nullptr, &failure).isNull());
    QCOMPARE(failure, Pictures::Failure::Unreadable);
    // Beyond what Qt can hold at all, whatever the machine.
    QVERIFY(!Pictures::fitsMemory(QSize(40000, 40000), QImage::Format_ARGB32));
}

ZORBIX_TEST_MAIN(tst_PictureReader)
#include "tst_picturereader.moc"
