/*
 * Checks how an image element finds, decodes and keeps the bitmap named by its xlink:href, and how
 * it is placed and hit. Tests build small pictures in memory, pass them as data URIs or as files
 * in a temporary folder, and read the result through image(), which decodes when needed, or
 * imageIfDecoded(), which doesn't wait. File references count only inside the design's folder, so
 * those tests call setFolder or loadFile before the image is added. Refused or undecodable
 * pictures show up as a null image, while the element keeps its rectangle.
 */
#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementimage.h"
#include "support/elementbuilder.h"
#include "support/testenvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using ZorbixTest::AttributeList;

namespace {

// A small PNG made here, of the given size and colour.
QByteArray pngBytes(int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open before the save. It writes straight into bytes, so the array is
    // complete when it is returned.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The prefix has the form that base64Data() recognises; the payload is the whole encoded PNG on
// one line.
QString dataUri(const QByteArray &png)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // True only if every byte was accepted. The QFile closes when the function returns, which
    // flushes the data before a test lets an element read the file.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

CSVGElementImage *addImage(CSVGDocument &doc, const QString &href, const AttributeList &more = {})
{
    // The default box runs from x 10 to 40 and from y 20 to 60. The bounds and hit tests below
    // take their numbers from it.
    AttributeList attributes { { QStringLiteral("x"), QStringLiteral("10") },
                               { QStringLiteral("y"), QStringLiteral("20") },
                               { QStringLiteral("width"), QStringLiteral("30") },
                               { QStringLiteral("height"), QStringLiteral("40") },
                               { QStringLiteral("xlink:href"), href } };
    attributes += more;
    // The cast gives null when the element could not be made or is of another class, so the matrix
    // update below is guarded.
    auto *image = qobject_cast<CSVGElementImage *>(ZorbixTest::appendNewElement(
        doc.getRootElement(), QStringLiteral("image"), QStringLiteral("img"), attributes));
    // Runs after the attributes are set, because a transform passed in more has to be there
    // already when the matrix is computed.
    if (image)
        image->updateCTM(nullptr, false);
    return image;
}

} // namespace

// Tests that need files create them in a QTemporaryDir of their own, which removes its contents
// when it goes out of scope, so no test sees another's files.
class tst_SvgElementImage : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void dataUriDecodesOncePerReference();
    void canvasDoesNotWaitForThePicture();
    void base64Data_data();
    void base64Data();
    void decodeBase64Image();
    void placementAndNames();
    void hitTestUsesStrokeWidth();
    void fileReferences_data();
    void fileReferences();
    void linkOutOfTheFolderIsRefused();
    void missingFileKeepsTheBitmap();
    void designWithoutFolderShowsOnlyEmbeddedData();
    void onlyRasterPicturesAreRead_data();
    void onlyRasterPicturesAreRead();
    void designShowingItselfOpens();
};

void tst_SvgElementImage::init()
{
    ZorbixTest::resetSettings();
}

void tst_SvgElementImage::dataUriDecodesOncePerReference()
{
    CSVGDocument doc;
    CSVGElementImage *image = addImage(doc, dataUri(pngBytes(3, 2)));
    QVERIFY(image);
    QCOMPARE(image->image().size(), QSize(3, 2));
    QCOMPARE(image->image().pixelColor(1, 1), QColor(Qt::red));
    // Copies of a QImage share this key, while a fresh decoding gets a new one even for identical
    // pixels. An unchanged key therefore shows that the bitmap was not decoded again.
    const qint64 decoded = image->image().cacheKey();

    // Measuring and placing the picture never decodes it again.
    image->updateGeometry();
    image->localBounds();
    image->bounds();
    image->setAttribute(QStringLiteral("x"), QStringLiteral("50"), true);
    image->setAttribute(QStringLiteral("width"), QStringLiteral("60"), true);
    image->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(5,5)"), true);
    image->updateCTM(nullptr, true);
    // The x attribute of 50 plus the translation by 5 gives 55, so the changes really took effect
    // although the bitmap stayed the same.
    QCOMPARE(image->bounds().x, 55.0);
    QCOMPARE(image->image().cacheKey(), decoded);

    // A new reference is decoded when the bitmap is asked for.
    image->setAttribute(QStringLiteral("xlink:href"), dataUri(pngBytes(5, 4, Qt::blue)), true);
    QCOMPARE(image->image().size(), QSize(5, 4));

    // Data that does not decode leaves no bitmap.
    image->setAttribute(QStringLiteral("xlink:href"), QStringLiteral("data:image/png;base64,AAAA"),
                        true);
    // The payload is well-formed base64 but no picture, and the blue bitmap from before must not
    // linger. A missing file behaves differently, see missingFileKeepsTheBitmap.
    QVERIFY(image->image().isNull());
}

void tst_SvgElementImage::canvasDoesNotWaitForThePicture()
{
    // A picture inside a group: the canvas asks, is told to come back, and the
    // group says when the picture is there, reduced for drawing.
    CSVGDocument doc;
    CSVGElement *group = ZorbixTest::appendNewElement(doc.getRootElement(), QStringLiteral("g"),
                                                      QStringLiteral("group"), {});
    QVERIFY(group);
    auto *image = qobject_cast<CSVGElementImage *>(ZorbixTest::appendNewElement(
        group, QStringLiteral("image"), QStringLiteral("img"),
        { { QStringLiteral("width"), QStringLiteral("30") },
          { QStringLiteral("height"), QStringLiteral("40") },
          { QStringLiteral("xlink:href"), dataUri(pngBytes(5000, 10)) } }));
    QVERIFY(image);
    // Watches the group and not the image, since the parent is the one that announces the picture.
    // It is connected before the first request so that an early signal can't be missed.
    QSignalSpy announced(group, &CSVGElement::changed);

    // This first call starts the decoding and returns null at once.
    QVERIFY(!image->imageIfDecoded());
    QVERIFY(!image->imageIfDecoded()); // one decoding, not one per paint
    // Spins the event loop until the signal arrives, for at most 30 seconds. The count has to be
    // exactly 1, although the picture was asked for twice.
    QTRY_VERIFY_WITH_TIMEOUT(announced.count() == 1, 30000);
    const QImage *shown = image->imageIfDecoded();
    QVERIFY(shown);
    // The longer side comes down to ShownPictureSide and the other follows in proportion, from 10
    // to 8.
    QCOMPARE(shown->size(), QSize(CSVGElementImage::ShownPictureSide, 8));
    QCOMPARE(shown->pixelColor(100, 4), QColor(Qt::red));
    // Decoded once: what other paints ask for is the same picture.
    QCOMPARE(image->image().cacheKey(), shown->cacheKey());

    // A new reference asked for synchronously waits for nothing of the old one.
    image->setAttribute(QStringLiteral("xlink:href"), dataUri(pngBytes(6, 5, Qt::blue)), true);
    // The old picture is not offered for the new reference: the answer is null again, and this
    // call asks for a decoding of the new one.
    QVERIFY(!image->imageIfDecoded());
    // Decodes on the spot without waiting for that request, and the next imageIfDecoded() call
    // finds the result ready.
    QCOMPARE(image->image().size(), QSize(6, 5));
    QCOMPARE(image->imageIfDecoded()->size(), QSize(6, 5));
    // Gives a late result of the overtaken request time to arrive. It must not be announced, so
    // the count stays at 1.
    QTest::qWait(50);
    QCOMPARE(announced.count(), 1);
}

void tst_SvgElementImage::base64Data_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("payload");

    QTest::newRow("png") << "data:image/png;base64,QUJD"
                         << "QUJD";
    QTest::newRow("metafile") << "data:metafile;base64,QUJD"
                              << "QUJD";
    // The payload starts after the first "base64," and runs to the end, so a second marker inside
    // it is kept as text.
    QTest::newRow("first marker") << "data:image/jpeg;base64,QU base64,JD"
                                  << "QU base64,JD";
    QTest::newRow("no base64") << "data:image/svg+xml,<svg/>"
                               << "";
    // The marker alone is not enough: the type has to be an image or the metafile form used above.
    QTest::newRow("other data") << "data:text/plain;base64,QUJD"
                                << "";
    // A file name may contain the marker, but without the leading "data:" it is no embedded data.
    QTest::newRow("file") << "pictures/base64,x.png"
                          << "";
}

void tst_SvgElementImage::base64Data()
{
    QFETCH(QString, href);
    QFETCH(QString, payload);
    CSVGDocument doc;
    CSVGElementImage *image = addImage(doc, href);
    // Only the text is cut out here, nothing is decoded, so the payloads need not be real
    // pictures.
    QCOMPARE(image->base64Data(), payload);
}

void tst_SvgElementImage::decodeBase64Image()
{
    const QByteArray png = pngBytes(7, 3);
    // The "::" is needed because the test slot has the same name and would otherwise hide the free
    // function.
    QCOMPARE(::decodeBase64Image(QString::fromLatin1(png.toBase64())).size(), QSize(7, 3));
    // Line breaks inside the text are skipped.
    QString wrapped = QString::fromLatin1(png.toBase64());
    wrapped.insert(20, QLatin1Char('\n'));
    QCOMPARE(::decodeBase64Image(wrapped).size(), QSize(7, 3));
    // Empty text and text that is no picture both give a null image, which callers have to check
    // for.
    QVERIFY(::decodeBase64Image(QString()).isNull());
    QVERIFY(::decodeBase64Image(QStringLiteral("not an image")).isNull());
}

void tst_SvgElementImage::placementAndNames()
{
    CSVGDocument doc;
    const std::unique_ptr<CSVGElement> fresh = doc.createElement(QStringLiteral("image"));
    // The names are listed by an element on which the test has set nothing, so they come from the
    // class and not from stored attributes.
    const CSVGNameSet names = fresh->attributeNames();
    for (const char *name : { "x", "y", "width", "height" })
        QVERIFY2(names.count(QLatin1String(name)) == 1, name);

    // The reference is left empty, which shows that placement depends on the attributes alone and
    // needs no bitmap.
    CSVGElementImage *image = addImage(
        doc, QString(), { { QStringLiteral("transform"), QStringLiteral("translate(100,0)") } });
    // Local bounds leave the transform out and give x as 10. Further down bounds() includes it: 10
    // plus the translation by 100 is 110.
    const CSVGRect local = image->localBounds();
    QCOMPARE(local.x, 10.0);
    QCOMPARE(local.y, 20.0);
    QCOMPARE(local.width, 30.0);
    QCOMPARE(local.height, 40.0);
    QVERIFY(image->path().isEmpty());
    QCOMPARE(image->bounds().x, 110.0);

    // Written as stored; copies read their fields again.
    QCOMPARE(image->getAttribute(QStringLiteral("width")), QStringLiteral("30"));
    // The copy is not appended to a document, yet its width and y already hold the numbers of the
    // original.
    const std::unique_ptr<CSVGElement> copy = image->clone(false);
    auto *other = qobject_cast<CSVGElementImage *>(copy.get());
    QVERIFY(other);
    QCOMPARE(other->width(), 30.0);
    QCOMPARE(other->y(), 20.0);

    // Zero width: empty bounds, still a rectangle to select.
    image->setAttribute(QStringLiteral("width"), QStringLiteral("abc"), true);
    QVERIFY(image->localBounds().isEmpty());
    QCOMPARE(image->localBounds().height, 40.0);
}

void tst_SvgElementImage::hitTestUsesStrokeWidth()
{
    CSVGDocument doc;
    CSVGElementImage *image = addImage(doc, QString());
    QString id;
    // The far corner is 10 + 30 and 20 + 40, so the edges themselves belong to the picture. A hit
    // also fills in the id of the element.
    QVERIFY(image->hitTest(QPointF(40, 60), id)); // corner
    QCOMPARE(id, QStringLiteral("img"));
    // With no stroke width set there is no margin, and 0.4 beyond the right edge at 40 already
    // misses.
    QVERIFY(!image->hitTest(QPointF(40.4, 30), id));
    image->setAttribute(QStringLiteral("stroke-width"), QStringLiteral("0.5"), true);
    // The full stroke width is added outside the edge, not half of it: the limit is 40 + 0.5, so
    // 40.4 hits and 40.6 misses. Half the width would end at 40.25 and miss both.
    QVERIFY(image->hitTest(QPointF(40.4, 30), id));
    QVERIFY(!image->hitTest(QPointF(40.6, 30), id));
}

void tst_SvgElementImage::fileReferences_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("loaded");

    // "%1" stands for the design folder, "%2" for a folder beside it.
    QTest::newRow("name") << "logo.png" << true;
    QTest::newRow("subfolder") << "pictures/inner.png" << true;
    // The path leaves the subfolder again but ends inside the design folder, so the place it
    // resolves to counts and not the mere presence of "..".
    QTest::newRow("dot dot back inside") << "pictures/../logo.png" << true;
    QTest::newRow("absolute inside") << "%1/logo.png" << true;
    // The file exists and is a valid picture, so only its place outside the folder can keep it
    // from loading.
    QTest::newRow("dot dot out") << "../outside/secret.png" << false;
    QTest::newRow("absolute outside") << "%2/secret.png" << false;
    QTest::newRow("missing") << "nothing.png" << false;
    // Resolves to a directory that exists and is not outside, but is no file to read.
    QTest::newRow("the folder itself") << "." << false;
}

void tst_SvgElementImage::fileReferences()
{
    QFETCH(QString, href);
    QFETCH(bool, loaded);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString design = temp.filePath(QStringLiteral("design"));
    const QString outside = temp.filePath(QStringLiteral("outside"));
    // Creates the design folder along with its subfolder, so the files below can be written
    // directly.
    QVERIFY(QDir().mkpath(design + QStringLiteral("/pictures")));
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(writeFile(design + QStringLiteral("/logo.png"), pngBytes(4, 4)));
    QVERIFY(writeFile(design + QStringLiteral("/pictures/inner.png"), pngBytes(4, 4)));
    QVERIFY(writeFile(outside + QStringLiteral("/secret.png"), pngBytes(4, 4)));

    // The folder is given in both spellings, since the comparison with the picture's path must not
    // depend on the last character.
    for (bool trailingSlash : { true, false }) {
        CSVGDocument doc;
        // The canvas gives the folder with a trailing "/".
        doc.setFolder(trailingSlash ? design + QLatin1Char('/') : design);
        CSVGElementImage *image
            = addImage(doc, QString(href).replace("%1", design).replace("%2", outside));
        image->updateGeometry();
        QCOMPARE(!image->image().isNull(), loaded);
        if (loaded)
            QCOMPARE(image->image().size(), QSize(4, 4));
    }

    // A design loaded from a file resolves against that file's folder.
    CSVGDocument doc;
    QVERIFY(writeFile(design + QStringLiteral("/design.svg"), "<svg/>"));
    // No setFolder here: loading the file has to provide the folder on its own, with the same
    // outcome for every row.
    QVERIFY(doc.loadFile(design + QStringLiteral("/design.svg")));
    CSVGElementImage *image
        = addImage(doc, QString(href).replace("%1", design).replace("%2", outside));
    image->updateGeometry();
    QCOMPARE(!image->image().isNull(), loaded);
}

void tst_SvgElementImage::linkOutOfTheFolderIsRefused()
{
    QTemporaryDir temp;
    const QString design = temp.filePath(QStringLiteral("design"));
    QVERIFY(QDir().mkpath(design));
    QVERIFY(writeFile(temp.filePath(QStringLiteral("secret.png")), pngBytes(4, 4)));
    // The first argument is the existing target and the second the link to create. Judged by its
    // path alone the link lies inside the design folder.
    QVERIFY(QFile::link(temp.filePath(QStringLiteral("secret.png")),
                        design + QStringLiteral("/link.png")));
    // A link to the parent folder, so "up/secret.png" contains no ".." and still leads outside.
    // Only resolving the links along the whole path shows it.
    QVERIFY(QFile::link(temp.path(), design + QStringLiteral("/up")));

    CSVGDocument doc;
    doc.setFolder(design + QLatin1Char('/'));
    for (const char *href : { "link.png", "up/secret.png" }) {
        CSVGElementImage *image = addImage(doc, QLatin1String(href));
        image->updateGeometry();
        QVERIFY2(image->image().isNull(), href);
        // The refusal happens while the path is resolved, so no path is handed out that some other
        // reader could open.
        QVERIFY2(image->resolvedFilePath().isEmpty(), href);
    }
}

void tst_SvgElementImage::missingFileKeepsTheBitmap()
{
    QTemporaryDir temp;
    QVERIFY(writeFile(temp.filePath(QStringLiteral("logo.png")), pngBytes(6, 2)));
    QVERIFY(writeFile(temp.filePath(QStringLiteral("broken.png")), "not a png"));
    CSVGDocument doc;
    doc.setFolder(temp.path() + QLatin1Char('/'));
    CSVGElementImage *image = addImage(doc, QStringLiteral("logo.png"));
    image->updateGeometry();
    QCOMPARE(image->image().size(), QSize(6, 2));
    // The temporary folder may itself be reached through a link, so the expected path is built
    // from its canonical form.
    QCOMPARE(image->resolvedFilePath(), QDir(temp.path()).canonicalPath() + "/logo.png");

    image->setAttribute(QStringLiteral("xlink:href"), QStringLiteral("gone.png"), true);
    image->updateGeometry();
    // The file is missing, so the 6 by 2 bitmap of the earlier reference stays.
    QCOMPARE(image->image().size(), QSize(6, 2));

    image->setAttribute(QStringLiteral("xlink:href"), QStringLiteral("broken.png"), true);
    image->updateGeometry();
    // This file exists but holds no picture, so the old bitmap is dropped. Being unable to find a
    // file and being unable to decode it are separate outcomes.
    QVERIFY(image->image().isNull());
}

void tst_SvgElementImage::designWithoutFolderShowsOnlyEmbeddedData()
{
    QTemporaryDir temp;
    const QString file = temp.filePath(QStringLiteral("logo.png"));
    QVERIFY(writeFile(file, pngBytes(4, 4)));
    // A design from the network, a paste or a share code: no folder at all.
    CSVGDocument doc;
    // Both have to be empty for the test to mean anything, since either could provide a folder to
    // resolve against.
    QVERIFY(doc.getFolder().isEmpty());
    QVERIFY(doc.getFilePath().isEmpty());
    // The full path names an existing, readable picture and is refused all the same; the bare name
    // must not be looked up in the working directory either.
    for (const QString &href : { file, QStringLiteral("logo.png") }) {
        CSVGElementImage *image = addImage(doc, href);
        image->updateGeometry();
        QVERIFY2(image->image().isNull(), qPrintable(href));
    }
    CSVGElementImage *embedded = addImage(doc, dataUri(pngBytes(2, 2)));
    embedded->updateGeometry();
    QCOMPARE(embedded->image().size(), QSize(2, 2));
}

namespace {

// The format name selects Qt's writer. If Qt has none for it the result is empty, which
// onlyRasterPicturesAreRead checks first.
QByteArray imageBytes(const char *format)
{
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 1 x 1 GIF (Qt reads GIF but does not write it).
const QByteArray kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                      "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                      "\x00\x02\x02D\x01\x00;",
                      43);

} // namespace

void tst_SvgElementImage::onlyRasterPicturesAreRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A refused format is expected as QSize(0, 0), which is the size of a null QImage. A default
    // QSize would be -1 by -1 and not match.
    QTest::addColumn<QSize>("size");

    QTest::newRow("PNG") << imageBytes("PNG") << QSize(5, 3);
    QTest::newRow("JPEG") << imageBytes("JPEG") << QSize(5, 3);
    QTest::newRow("BMP") << imageBytes("BMP") << QSize(5, 3);
    // The bytes include zeros, so the array is built with an explicit length; otherwise it would
    // end at the first of them.
    QTest::newRow("GIF") << kGif << QSize(1, 1);
    // Another format's reader is never asked: an SVG picture would read the
    // files it names, wherever they are.
    QTest::newRow("SVG") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" "
                                       "height=\"4\"><rect width=\"4\" height=\"4\"/></svg>")
                         << QSize(0, 0);
    // These bytes come from Qt's own writer and are intact pictures, so a null image means that
    // the format was turned down and not that the data was broken.
    QTest::newRow("XPM") << imageBytes("XPM") << QSize(0, 0);
    QTest::newRow("PPM") << imageBytes("PPM") << QSize(0, 0);
}

void tst_SvgElementImage::onlyRasterPicturesAreRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    // Without this a format that Qt could not write would give empty bytes, and the rows expecting
    // a refusal would pass without testing anything.
    QVERIFY(!bytes.isEmpty());

    // Embedded, whatever the data URI claims.
    CSVGDocument doc;
    // The URI says PNG in every row, so the JPEG, BMP and GIF rows load only if the content
    // decides about the format.
    CSVGElementImage *embedded = addImage(
        doc, QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64()));
    embedded->updateGeometry();
    QCOMPARE(embedded->image().size(), size);

    // And as a file next to the design, whatever its name says.
    QTemporaryDir temp;
    QVERIFY(writeFile(temp.filePath(QStringLiteral("picture.png")), bytes));
    doc.setFolder(temp.path() + QLatin1Char('/'));
    // The name ends in ".png" whatever the bytes are, so the result can't come from the file
    // extension.
    CSVGElementImage *file = addImage(doc, QStringLiteral("picture.png"));
    file->updateGeometry();
    QCOMPARE(file->image().size(), size);
}

void tst_SvgElementImage::designShowingItselfOpens()
{
    // A design whose picture is the design file itself, and one whose SVG
    // picture names a bitmap outside the design's folder.
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("design"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(temp.filePath(QStringLiteral("secret.png")), pngBytes(4, 4)));
    // This SVG lies inside the folder and would pass the path check, but it points to a picture
    // outside. Reading it as an image could pull that picture in.
    QVERIFY(writeFile(folder + QStringLiteral("/inner.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"4\" height=\"4\">"
                      "<image xlink:href=\"../secret.png\" width=\"4\" height=\"4\"/></svg>"));
    const QString path = folder + QStringLiteral("/self.svg");
    QVERIFY(writeFile(path,
                      "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                      "<image id=\"self\" xlink:href=\"self.svg\" width=\"10\" height=\"10\"/>"
                      "<image id=\"inner\" xlink:href=\"inner.svg\" width=\"4\" height=\"4\"/>"
                      "<rect id=\"r\" width=\"5\" height=\"5\"/></svg>"));
    CSVGDocument doc;
    // Returning at all is part of the check: a loader that rendered self.svg as a picture of
    // itself could go on without end.
    QVERIFY(doc.loadFile(path));
    // The rect comes after both images in the file, so finding it shows that reading went on past
    // them.
    QVERIFY(doc.getElementById(QStringLiteral("r")));
    for (const char *id : { "self", "inner" }) {
        auto *image = qobject_cast<CSVGElementImage *>(doc.getElementById(QLatin1String(id)));
        QVERIFY(image);
        // Asks for geometry before the bitmap, so that a picture read during placement would be
        // noticed as well.
        image->updateGeometry();
        QVERIFY2(image->image().isNull(), id);
        // Still a placed rectangle that can be selected and deleted.
        QCOMPARE(image->localBounds().width, QString::fromLatin1(id) == "self" ? 10.0 : 4.0);
    }
}

ZORBIX_TEST_MAIN(tst_SvgElementImage)
#include "tst_svgelementimage.moc"
