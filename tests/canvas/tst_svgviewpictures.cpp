/*
 * Brings pictures to the canvas by tracing, inserting, dropping and pasting, and checks what lands
 * in the document. The tests build a canvas holding one square, let a scripted prompt or a
 * launcher double answer the dialogs, and compare the root's children with their count from
 * before; new elements are expected after the old ones. Inserts and drops finish after the call
 * returns, so the tests wait until the canvas is no longer busy before they look. Helper functions
 * make the sound, bare, damaged and very large pictures that the rows need.
 */
#include "canvas/canvasfixture.h"
#include "model/svgelementimage.h"
#include "model/svgelementshape.h"
#include "platform/picturereader.h"
#include "services/pastebuffer.h"
#include "support/canvasbusy.h"
#include "support/picturefiles.h"
#include "support/testenvironment.h"

#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QTemporaryDir>

#include <cmath>
#include <optional>

using ZorbixTest::CanvasFixture;
using ZorbixTest::ScriptedPrompt;

namespace {

const QByteArray kSquare = "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                           "<rect id=\"s\" x=\"10\" y=\"10\" width=\"50\" height=\"50\"/></svg>";

// Answers the tracing dialog with fixed outlines (nothing when cancelled) and
// records what it was shown while it ran.
class TracingLauncher : public DialogLauncher
{
public:
    // Unset until a test supplies outlines, so the tracing dialog counts as cancelled by default.
    std::optional<QList<Corvane::Polygon>> answer;
    QList<int> modes;
    QString pictureFile;
    QSize pictureSize;
    QByteArray pictureFormat;
    int pictureDotsPerMeter = 0;
    // Stays 0 when the file cannot be read. That would pass for dark too, as qGray(0) is 0, so the
    // size has to be compared before this colour.
    QRgb topMiddle = 0;

    std::optional<QList<Corvane::Polygon>> runTracingDialog(int mode, const QString &imageFile,
                                                            QWidget *) override
    {
        modes << mode;
        pictureFile = imageFile;
        // Read during the call, so the values recorded are those of the file as the dialog finds
        // it, whatever becomes of the file later.
        const QImage picture = Pictures::read(imageFile, &pictureFormat);
        pictureSize = picture.size();
        pictureDotsPerMeter = picture.dotsPerMeterX();
        // Guarded because a null image has no pixel to ask for. An upright photo of 30 x 40 is
        // sampled at column 15, row 2.
        topMiddle = picture.isNull() ? 0 : picture.pixel(picture.width() / 2, 2);
        return answer;
    }
};

// Two traced shapes: a square with a round hole, and a plain rectangle.
QList<Corvane::Polygon> twoOutlinesOneWithHole()
{
    Corvane::Polygon withHole;
    withHole.path.addRect(0, 0, 100, 100);
    Corvane::Polygon hole;
    // Radii of 20 make the hole 40 across around (50, 50), the numbers tracedOutlinesBecomePaths()
    // measures again. QPainterPath builds an ellipse from cubic curves, which is what hasCurve()
    // looks for.
    hole.path.addEllipse(QPointF(50, 50), 20, 20);
    // The hole goes in as a child, not as an outline of its own, so two outlines come back and not
    // three.
    withHole.children << hole;
    Corvane::Polygon plain;
    plain.path.addRect(150, 0, 40, 60);
    return { withHole, plain };
}

// A canvas with one square, the tracing dialog answered by a double, and a folder of small
// pictures that is removed when the struct goes.
struct PictureCanvas
{
    CanvasFixture canvas { kSquare };
    TracingLauncher tracing;
    // Refers to tracing and so comes after it: the override is then the first of the two to be
    // destroyed.
    DialogLauncher::Override tracingInUse { tracing };
    QTemporaryDir pictures;

    PictureCanvas()
    {
        // The sizes all differ, so the size the tracing double records also tells which file was
        // read: 40 x 30 can only be the first.
        const QList<QPair<QString, QSize>> files { { "first.png", QSize(40, 30) },
                                                   { "second.png", QSize(20, 20) },
                                                   { "third.png", QSize(10, 50) } };
        for (const auto &file : files) {
            QImage image(file.second, QImage::Format_RGB32);
            image.fill(Qt::black);
            image.save(pictures.filePath(file.first));
        }
    }
    QString picture(const char *name) const { return pictures.filePath(QLatin1String(name)); }
    // A snapshot in document order. It has to be taken again after each change, as the list does
    // not follow the document.
    QList<CSVGElement *> rootChildren()
    {
        CSVGElement *root = canvas.document().getRootElement();
        QList<CSVGElement *> children;
        for (int i = 0; i < root->childCount(); ++i)
            children << root->child(unsigned(i));
        return children;
    }
};

// Finds cubic commands, absolute "C" or relative "c". A polygon gets by with moves, lines and a
// close, so it has neither letter.
bool hasCurve(CSVGElement *path)
{
    return path->getAttribute(QStringLiteral("d")).contains(QLatin1Char('C'), Qt::CaseInsensitive);
}

// Encodes in memory. A format that Qt cannot write leaves the array empty, which
// everyRoadPlacesAPictureAlike() checks for before it uses the bytes.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A file that cannot be opened gives an empty array, just as a failed encoding does, so one check
// in the test covers both.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture of 378 x 189 pixels, dark on its left half, stating the
// resolution given (none when 0).
QByteArray halfDarkPng(int dotsPerMeter, const QString &folder)
{
    // At 96 dpi, or 3780 dots per metre, 378 pixels make 100 mm and 189 make 50 mm, the size
    // expected when no usable resolution is stated.
    QImage image(378, 189, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Columns 0 to 188 turn black and 189 to 377 stay white, so a turned or mirrored picture shows
    // at once.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 2; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    if (dotsPerMeter > 0) {
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return encoded(image, "PNG");
    }
    // A new QImage already has a resolution, which saving it as PNG would state. The bare picture
    // therefore goes through a helper and a file instead of encoded().
    const QString path = folder + QStringLiteral("/bare.png");
    return ZorbixTest::writePngWithoutResolution(image, path) ? fileBytes(path) : QByteArray();
}

// A PNG whose header is sound and whose pixel data is damaged: some bytes
// inside its image data are changed, which its check sum finds.
QByteArray damagedPng()
{
    QImage image(64, 48, QImage::Format_RGB32);
    // Varied colours keep the image data long enough to damage in the middle. The values stay in
    // range: 63 * 4 is 252 and 47 * 5 is 235.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    QByteArray bytes = encoded(image, "PNG");
    // "IDAT" is the chunk's type, and its data starts right after these four letters.
    const int data = bytes.indexOf("IDAT") + 4;
    // The first 8 bytes stay, so the compressed stream still begins properly; the next 16 are
    // changed. XOR with a value other than zero alters each of them, and the length stays the
    // same, so the chunks after it are still found.
    for (int i = data + 8; i < data + 24 && i < bytes.size(); ++i)
        bytes[i] = char(bytes.at(i) ^ 0x5A);
    return bytes;
}

// A progressive JPEG whose header and first scan are sound and whose
// Huffman table for a later scan is not one.
QByteArray damagedJpeg()
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // A progressive file has several scans, with Huffman tables between them. That gives a table
    // to damage which the decoder reaches only after the header and the first scan.
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image))
        return QByteArray();
    // FF DA starts a scan and FF C4 defines Huffman tables. Inside a scan's data an FF byte is
    // followed by a zero or a restart marker, so the search from here on finds a real table.
    const int firstScan = bytes.indexOf("\xFF\xDA");
    const int laterTable = bytes.indexOf("\xFF\xC4", firstScan);
    // An empty result makes damagedPictureIsRefused() fail at its header check, instead of testing
    // a picture that is not damaged in this way.
    if (firstScan < 0 || laterTable < 0)
        return QByteArray();
    // Its counts promise more codes than a table holds.
    for (int i = laterTable + 5; i < laterTable + 21; ++i)
        bytes[i] = char(0xFF);
    return bytes;
}

// A noisy square PNG of that side: long to read and decode.
QByteArray noisyPng(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    // A fixed start gives the same noise in each run. The multiplication below wraps at 32 bits,
    // which is well defined for an unsigned type.
    quint32 state = 7;
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits of the state fill red, green and blue, and the top byte makes the
            // pixel opaque. Noise hardly compresses, so a side of 2000 means about 12 million
            // bytes of colour.
            line[x] = 0xFF000000u | (state >> 8);
        }
    }
    return encoded(image, "PNG");
}

} // namespace

class tst_SvgViewPictures : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test row, so no setting left by one row reaches the next.
    void init() { ZorbixTest::resetSettings(); }

    void tracedOutlinesBecomePaths_data();
    void tracedOutlinesBecomePaths();
    void cancelledTracingChangesNothing_data();
    void cancelledTracingChangesNothing();
    void pictureReachesTheDialogAsItMeasures();
    void unreadablePictureSaysSo();
    void insertImageFile_data();
    void insertImageFile();
    void everyRoadPlacesAPictureAlike_data();
    void everyRoadPlacesAPictureAlike();
    void insertRefusesWhatIsNoPicture_data();
    void insertRefusesWhatIsNoPicture();
    void damagedPictureIsRefused_data();
    void damagedPictureIsRefused();
    void picturesLandInTheOrderAskedFor();
};

void tst_SvgViewPictures::tracedOutlinesBecomePaths_data()
{
    // Selects the view's command in the test, and is also the number that the tracing dialog must
    // be given: 0 by imageContour(), 1 by vectorEngine().
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("holeHasCurves");
    QTest::newRow("image contour keeps the hole's curves") << 0 << true;
    QTest::newRow("vector engine simplifies the hole to a polygon") << 1 << false;
}

void tst_SvgViewPictures::tracedOutlinesBecomePaths()
{
    QFETCH(int, mode);
    QFETCH(bool, holeHasCurves);

    PictureCanvas w;
    w.tracing.answer = twoOutlinesOneWithHole();
    // One answer of three files, as from a single file dialog with several files chosen.
    w.canvas.prompt.fileLists.enqueue(
        { w.picture("first.png"), w.picture("second.png"), w.picture("third.png") });
    const int before = w.rootChildren().size();
    if (mode == 0)
        w.canvas.view->imageContour();
    else
        w.canvas.view->vectorEngine();

    // The first chosen file only, as it is: the dialog reads it once.
    QCOMPARE(w.tracing.modes, QList<int> { mode });
    QCOMPARE(w.tracing.pictureFile, w.picture("first.png"));
    QCOMPARE(w.tracing.pictureSize, QSize(40, 30));
    QCOMPARE(w.tracing.pictureFormat, QByteArray("png"));

    const QList<CSVGElement *> children = w.rootChildren();
    // Two more and not three: the hole must hang below its outline instead of standing beside it.
    // The outlines keep the order of the answer.
    QCOMPARE(children.size(), before + 2);
    CSVGElement *outer = children.at(before);
    CSVGElement *plain = children.at(before + 1);
    QCOMPARE(outer->tagName(), QStringLiteral("path"));
    QCOMPARE(plain->tagName(), QStringLiteral("path"));
    QCOMPARE(plain->childCount(), 0);
    QCOMPARE(outer->childCount(), 1);
    CSVGElement *hole = outer->child(0);
    QCOMPARE(hole->tagName(), QStringLiteral("path"));
    QCOMPARE(hasCurve(hole), holeHasCurves);
    // The hole keeps its place: centred on (50, 50), 40 across.
    const QRectF holeBox = CSVGElementShape::fromElement(hole)->bounds().toQRectF();
    // The tolerance of half a unit leaves room for the simplified hole, whose corners need not
    // touch the outermost points of the circle.
    QVERIFY2(qAbs(holeBox.center().x() - 50) < 0.5 && qAbs(holeBox.width() - 40) < 0.5,
             qPrintable(
                 QStringLiteral("hole box %1 %2").arg(holeBox.center().x()).arg(holeBox.width())));
    // Added as they are: nothing to undo.
    QVERIFY(w.canvas.document().isModified());
}

void tst_SvgViewPictures::cancelledTracingChangesNothing_data()
{
    QTest::addColumn<bool>("chooseFile");
    QTest::newRow("file dialog cancelled") << false;
    QTest::newRow("tracing dialog cancelled") << true;
}

void tst_SvgViewPictures::cancelledTracingChangesNothing()
{
    QFETCH(bool, chooseFile);

    PictureCanvas w;
    // With nothing queued the prompt has no file to give, which stands for a cancelled file
    // dialog. In the other row the file is chosen and the tracing answer stays unset.
    if (chooseFile)
        w.canvas.prompt.fileLists.enqueue({ w.picture("second.png") });
    const int before = w.rootChildren().size();
    w.canvas.view->vectorEngine();

    // Without a file the tracing dialog must not open at all.
    QCOMPARE(w.tracing.modes.size(), chooseFile ? 1 : 0);
    if (chooseFile)
        QCOMPARE(w.tracing.pictureSize, QSize(20, 20));
    QCOMPARE(w.rootChildren().size(), before);
}

void tst_SvgViewPictures::pictureReachesTheDialogAsItMeasures()
{
    // A phone photo at 150 dpi, stored on its side.
    PictureCanvas w;
    const QString photo = w.picture("phone.jpg");
    QVERIFY(ZorbixTest::writeSidewaysPhoto(photo));
    w.canvas.prompt.fileLists.enqueue({ photo });
    w.canvas.view->vectorEngine();

    QCOMPARE(w.tracing.modes.size(), 1);
    // The dialog must see the photo upright, 30 wide and 40 high, with its dark part on top, not
    // the way its pixels are stored.
    QCOMPARE(w.tracing.pictureSize, QSize(30, 40));
    QVERIFY(qGray(w.tracing.topMiddle) < 60);
    // The screen's resolution would make the outlines another size.
    QCOMPARE(w.tracing.pictureDotsPerMeter, 5906);
}

void tst_SvgViewPictures::unreadablePictureSaysSo()
{
    PictureCanvas w;
    // The name promises a PNG while the content is text, so the refusal has to come from reading
    // the file and not from its ending.
    QFile text(w.picture("notes.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    w.canvas.prompt.fileLists.enqueue({ text.fileName() });
    const int before = w.rootChildren().size();
    w.canvas.view->imageContour();

    // The picture is tried before the dialog opens, so the user gets one warning and no empty
    // dialog.
    QVERIFY(w.tracing.modes.isEmpty());
    QCOMPARE(w.canvas.prompt.count(ScriptedPrompt::Kind::Warning), 1);
    QVERIFY(w.canvas.prompt.messages.last().text.contains(QLatin1String("could not be read")));
    QCOMPARE(w.rootChildren().size(), before);
}

void tst_SvgViewPictures::insertImageFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("inserted");
    QTest::newRow("a picture") << "first.png" << true;
    // A missing file is passed over in silence, whereas a file that exists but is no picture gets
    // a warning in insertRefusesWhatIsNoPicture().
    QTest::newRow("a missing file") << "none.png" << false;
}

void tst_SvgViewPictures::insertImageFile()
{
    QFETCH(QString, file);
    QFETCH(bool, inserted);

    PictureCanvas w;
    const int before = w.rootChildren().size();
    // Kept to compare with later, since just the growth of this counter shows that the insert made
    // the host update its actions.
    const int updates = w.canvas.host.actionUpdates;
    w.canvas.view->insertImageFile(w.pictures.filePath(file));
    QTRY_VERIFY(!ZorbixTest::canvasIsBusy(*w.canvas.view));

    QCOMPARE(w.rootChildren().size(), before + (inserted ? 1 : 0));
    QCOMPARE(w.canvas.prompt.count(ScriptedPrompt::Kind::Warning), 0);
    if (!inserted)
        return;
    CSVGElement *image = w.rootChildren().last();
    QCOMPARE(image->tagName(), QStringLiteral("image"));
    QFile source(w.picture("first.png"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The document carries the file's own bytes as base64 and does not point to the file, so the
    // picture survives when the file is moved.
    QVERIFY(image->getAttribute(QStringLiteral("xlink:href"))
                .contains(QString::fromLatin1(source.readAll().toBase64())));
    QVERIFY(w.canvas.host.actionUpdates > updates);
}

void tst_SvgViewPictures::everyRoadPlacesAPictureAlike_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSizeF>("millimetres");
    QTest::addColumn<bool>("darkOnTop"); // else dark on the left

    static QTemporaryDir folder;
    QImage photo(1181, 591, QImage::Format_RGB32);
    photo.fill(Qt::white);
    // 11811 dots per metre is 300 dpi, so 1181 pixels measure 1181 / 11811 m, or 99.9915 mm, and
    // 591 pixels 50.0381 mm.
    photo.setDotsPerMeterX(11811);
    photo.setDotsPerMeterY(11811);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width() / 2; ++x)
            photo.setPixel(x, y, qRgb(0, 0, 0));
    const QString sideways = folder.filePath(QStringLiteral("phone.jpg"));
    QVERIFY(ZorbixTest::writeSidewaysPhoto(sideways));
    struct Picture
    {
        const char *name;
        QByteArray bytes;
        const char *format;
        QSizeF millimetres;
        bool darkOnTop;
    };
    // Expected sizes are pixels divided by dots per metre, after turning upright. The phone photo
    // at 5906 gives 30 / 5906 m, or 5.0796 mm, and 40 / 5906 m, or 6.7728 mm.
    const QList<Picture> pictures {
        { "JPEG at 300 dpi", encoded(photo, "JPG"), "jpg", QSizeF(99.991533, 50.038100), false },
        // No resolution, or one no picture has: 96 dpi.
        { "PNG without a resolution", halfDarkPng(0, folder.path()), "png", QSizeF(100, 50),
          false },
        { "PNG at 1 dot per metre", halfDarkPng(1, folder.path()), "png", QSizeF(100, 50), false },
        { "PNG at 2e9 dots per metre", halfDarkPng(2000000000, folder.path()), "png",
          QSizeF(100, 50), false },
        // Upright, as the camera's orientation tag says: 30 x 40 pixels at 150 dpi.
        { "phone photo on its side", fileBytes(sideways), "jpg", QSizeF(5.079580, 6.772774), true },
    };
    // Crosses the roads with the pictures, so the same expectations hold for a picture however it
    // arrives.
    for (const char *road : { "insert", "drop", "paste" })
        for (const Picture &picture : pictures)
            QTest::addRow("%s, %s", road, picture.name)
                << QString::fromLatin1(road) << picture.bytes << QByteArray(picture.format)
                << picture.millimetres << picture.darkOnTop;
}

// Insert, a drop and a paste place a picture as large as the resolution it
// states makes it, and draw it upright into that frame.
void tst_SvgViewPictures::everyRoadPlacesAPictureAlike()
{
    QFETCH(QString, road);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    QFETCH(QSizeF, millimetres);
    QFETCH(bool, darkOnTop);
    QVERIFY(!bytes.isEmpty());
    PictureCanvas w;
    CSVGDocument &document = w.canvas.document();
    const int before = w.rootChildren().size();
    // Taken before the picture arrives: whichever road it takes, it must add exactly one undo
    // step.
    const std::size_t steps = document.undoStack().count();
    const QPointF point(40, 30);
    if (road == QLatin1String("insert")) {
        QFile file(w.pictures.filePath(QStringLiteral("picture.") + QString::fromLatin1(format)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        w.canvas.view->insertImageFile(file.fileName());
        QTRY_VERIFY(!ZorbixTest::canvasIsBusy(*w.canvas.view));
    } else if (road == QLatin1String("drop")) {
        // Lives on the stack because the two events merely point to it; it has to outlast both
        // sends.
        QMimeData data;
        // A dropped picture travels as base64 under the type "textpng" or "textjpg", made from the
        // row's format.
        data.setData(QStringLiteral("text") + QString::fromLatin1(format), bytes.toBase64());
        // The enter event goes first, as in a real drag, and both go to the viewport, which is
        // where a scrolling view receives its drag events.
        QDragEnterEvent enter(w.canvas.at(point), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(w.canvas.viewport(), &enter);
        QDropEvent dropped(w.canvas.at(point), Qt::CopyAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(w.canvas.viewport(), &dropped);
        QTRY_VERIFY(!ZorbixTest::canvasIsBusy(*w.canvas.view));
    } else {
        // As another program hands a picture file over: its bytes, and the
        // picture as the clipboard decodes it (at the screen's resolution).
        auto *data = new QMimeData;
        data->setData(format == "png" ? QStringLiteral("image/png") : QStringLiteral("image/jpeg"),
                      bytes);
        data->setImageData(QImage::fromData(bytes));
        // The clipboard takes ownership of the data, which is why it is made with new here and not
        // on the stack.
        QGuiApplication::clipboard()->setMimeData(data);
        CPasteBuffer buffer;
        // No wait follows: the picture is expected in the document as soon as pasteAt() returns.
        buffer.pasteAt(document, point);
        // Emptied so that the next row does not find this row's picture.
        QGuiApplication::clipboard()->clear();
    }

    QCOMPARE(w.rootChildren().size(), before + 1);
    QCOMPARE(document.undoStack().count(), steps + 1);
    auto *image = qobject_cast<CSVGElementImage *>(w.rootChildren().last());
    QVERIFY(image);
    QVERIFY2(std::fabs(image->width() - millimetres.width()) < 1e-3
                 && std::fabs(image->height() - millimetres.height()) < 1e-3,
             qPrintable(QStringLiteral("%1 x %2 mm").arg(image->width()).arg(image->height())));
    if (road == QLatin1String("drop")) {
        const QPointF centre(image->x() + image->width() / 2, image->y() + image->height() / 2);
        // The event holds a position in whole pixels, so the drop point is mapped back from that
        // position and not taken from point itself. The picture must be centred there.
        const QPointF dropped = w.canvas.view->mapToScene(w.canvas.at(point));
        QVERIFY(std::fabs(centre.x() - dropped.x()) < 1e-3
                && std::fabs(centre.y() - dropped.y()) < 1e-3);
    }
    // Drawn as it stands: its shape is the frame's, its dark half where it
    // belongs.
    const QImage drawn = image->image();
    QVERIFY(!drawn.isNull());
    // Compares proportions and not pixel counts, as the drawn image may have another resolution
    // than the file. The phone photo has to come out near 0.75; on its side it would be 1.33.
    QVERIFY(std::fabs(double(drawn.width()) / drawn.height()
                      - millimetres.width() / millimetres.height())
            < 0.02);
    // Samples lie an eighth in from opposite edges, far from the border between dark and light.
    // The limits 60 and 200 leave room for what JPEG compression does to black and white.
    const QPoint dark = darkOnTop ? QPoint(drawn.width() / 2, drawn.height() / 8)
                                  : QPoint(drawn.width() / 8, drawn.height() / 2);
    const QPoint light = darkOnTop ? QPoint(drawn.width() / 2, drawn.height() * 7 / 8)
                                   : QPoint(drawn.width() * 7 / 8, drawn.height() / 2);
    QVERIFY(qGray(drawn.pixel(dark)) < 60);
    QVERIFY(qGray(drawn.pixel(light)) > 200);
}

void tst_SvgViewPictures::insertRefusesWhatIsNoPicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text") << QByteArray("not a picture\n");
    QTest::newRow("empty file") << QByteArray();
    // Formats the canvas does not draw, whatever readers are installed.
    QTest::newRow("TIFF") << QByteArray("II*\0\x08\0\0\0\0\0\0\0", 12);
    // The length is given, here and for the TIFF, because the data contains zero bytes, at the
    // first of which a plain literal would end.
    QTest::newRow("WebP") << QByteArray("RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\0\0\0\x10", 25);
    QTest::newRow("SVG drawing") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                               "width=\"10\" height=\"10\"/>");
}

void tst_SvgViewPictures::insertRefusesWhatIsNoPicture()
{
    QFETCH(QByteArray, bytes);
    PictureCanvas w;
    // The same PNG name is used for all rows, so a refusal cannot rest on the file's ending.
    const QString path = w.pictures.filePath(QStringLiteral("chosen.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const int before = w.rootChildren().size();
    const std::size_t steps = w.canvas.document().undoStack().count();
    w.canvas.view->insertImageFile(path);
    QTRY_VERIFY(!ZorbixTest::canvasIsBusy(*w.canvas.view));

    QCOMPARE(w.rootChildren().size(), before);
    QCOMPARE(w.canvas.document().undoStack().count(), steps);
    QCOMPARE(w.canvas.prompt.count(ScriptedPrompt::Kind::Warning), 1);
    // The warning names the file, so the user knows which one was refused.
    QVERIFY(w.canvas.prompt.messages.last().text.contains(path));
}

void tst_SvgViewPictures::damagedPictureIsRefused_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("format");
    // Both kinds of damage go down all three roads, since each road has to notice it for itself.
    for (const char *road : { "insert", "drop", "paste" }) {
        QTest::addRow("%s, PNG", road)
            << QString::fromLatin1(road) << damagedPng() << QByteArray("png");
        QTest::addRow("%s, progressive JPEG", road)
            << QString::fromLatin1(road) << damagedJpeg() << QByteArray("jpg");
    }
}

// Its header is sound, its pixels are not: it would be an invisible piece
// with an undo step. It is refused, and said so, like a file that is no
// picture.
void tst_SvgViewPictures::damagedPictureIsRefused()
{
    QFETCH(QString, road);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    {
        // Proves the test data first: the header must read well and the pixels must fail, or the
        // rows would test something else. The block ends the buffer's use of bytes before they are
        // sent on.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(Pictures::readHeader(&buffer).isValid());
        QVERIFY(Pictures::read(&buffer).isNull());
    }
    PictureCanvas w;
    CSVGDocument &document = w.canvas.document();
    const int before = w.rootChildren().size();
    const std::size_t steps = document.undoStack().count();
    const QString path
        = w.pictures.filePath(QStringLiteral("photo.") + QString::fromLatin1(format));
    if (road == QLatin1String("insert")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        w.canvas.view->insertImageFile(path);
    } else if (road == QLatin1String("drop")) {
        QMimeData data;
        data.setData(QStringLiteral("text") + QString::fromLatin1(format), bytes.toBase64());
        QDragEnterEvent enter(w.canvas.at(QPointF(40, 30)), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(w.canvas.viewport(), &enter);
        QDropEvent dropped(w.canvas.at(QPointF(40, 30)), Qt::CopyAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(w.canvas.viewport(), &dropped);
    } else {
        // Holds just the encoded bytes, without the decoded image that
        // everyRoadPlacesAPictureAlike() adds, so there is no sound picture to fall back on.
        auto *data = new QMimeData;
        data->setData(format == "png" ? QStringLiteral("image/png") : QStringLiteral("image/jpeg"),
                      bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        CPasteBuffer buffer;
        buffer.pasteAt(document, QPointF(40, 30));
        QGuiApplication::clipboard()->clear();
    }
    QTRY_VERIFY(!ZorbixTest::canvasIsBusy(*w.canvas.view));

    QCOMPARE(w.rootChildren().size(), before);
    // A refused picture must leave no undo step behind, as undoing it would change nothing
    // visible.
    QCOMPARE(document.undoStack().count(), steps);
    QCOMPARE(w.canvas.prompt.count(ScriptedPrompt::Kind::Warning), 1);
    const QString told = w.canvas.prompt.messages.last().text;
    // The wording sets this case apart from a file that is no picture at all.
    QVERIFY2(told.contains(QLatin1String("damaged")), qPrintable(told));
    // Only an insert has a file to name; a drop and a paste bring bare bytes.
    if (road == QLatin1String("insert"))
        QVERIFY2(told.contains(path), qPrintable(told));
}

// A large picture asked for before a small one lands before it, though the
// small one is ready first; the canvas shows it is busy until the last one
// is in.
void tst_SvgViewPictures::picturesLandInTheOrderAskedFor()
{
    PictureCanvas w;
    const QString large = w.pictures.filePath(QStringLiteral("large.png"));
    {
        QFile file(large);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(noisyPng(2000));
    }
    const int before = w.rootChildren().size();
    QVERIFY(w.canvas.view->viewport()->cursor().shape() != Qt::BusyCursor);
    w.canvas.view->insertImageFile(large);
    // Checked without a wait: the busy cursor must be there when the call returns, while the large
    // picture is still being read.
    QCOMPARE(w.canvas.view->viewport()->cursor().shape(), Qt::BusyCursor);
    // Asked for while the first is under way. Its 20 x 20 pixels are ready long before the 2000 x
    // 2000, which is what puts the order to the test.
    w.canvas.view->insertImageFile(w.picture("second.png"));
    // Reading four million noisy pixels can take longer than the usual five seconds, so the wait
    // may last up to 30.
    QTRY_VERIFY_WITH_TIMEOUT(!ZorbixTest::canvasIsBusy(*w.canvas.view), 30000);

    QVERIFY(w.canvas.view->viewport()->cursor().shape() != Qt::BusyCursor);
    const QList<CSVGElement *> children = w.rootChildren();
    QCOMPARE(children.size(), before + 2);
    // The place among the children shows the order of landing. The widths tell the two apart: 2000
    // pixels make about 529 mm and 20 pixels about 5.3 mm.
    auto *first = qobject_cast<CSVGElementImage *>(children.at(before));
    auto *second = qobject_cast<CSVGElementImage *>(children.at(before + 1));
    QVERIFY(first && second);
    // 2000 and 20 pixels at 96 dpi.
    QVERIFY2(first->width() > 500 && second->width() < 10,
             qPrintable(QStringLiteral("%1 then %2 mm").arg(first->width()).arg(second->width())));
    QCOMPARE(w.canvas.prompt.count(ScriptedPrompt::Kind::Warning), 0);
}

ZORBIX_TEST_MAIN(tst_SvgViewPictures)
#include "tst_svgviewpictures.moc"
