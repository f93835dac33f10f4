#include "canvas/canvasfixture.h"
#include "model/svgelementshape.h"
#include "platform/picturereader.h"
#include "support/picturefiles.h"
#include "support/testenvironment.h"

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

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
    std::optional<QList<Corvane::Polygon>> answer;
    QList<int> modes;
    QString pictureFile;
    QSize pictureSize;
    QByteArray pictureFormat;
    int pictureDotsPerMeter = 0;
    QRgb topMiddle = 0;

    std::optional<QList<Corvane::Polygon>> runTracingDialog(int mode, const QString &imageFile,
                                                            QWidget *) override
    {
        modes << mode;
        pictureFile = imageFile;
        const QImage picture = Pictures::read(imageFile, &pictureFormat);
        pictureSize = picture.size();
        pictureDotsPerMeter = picture.dotsPerMeterX();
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
    hole.path.addEllipse(QPointF(50, 50), 20, 20);
    withHole.children << hole;
    Corvane::Polygon plain;
    plain.path.addRect(150, 0, 40, 60);
    return { withHole, plain };
}

struct PictureCanvas
{
    CanvasFixture canvas { kSquare };
    TracingLauncher tracing;
    DialogLauncher::Override tracingInUse { tracing };
    QTemporaryDir pictures;

    PictureCanvas()
    {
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
    QList<CSVGElement *> rootChildren()
    {
        CSVGElement *root = canvas.document().getRootElement();
        QList<CSVGElement *> children;
        for (int i = 0; i < root->childCount(); ++i)
            children << root->child(unsigned(i));
        return children;
    }
};

bool hasCurve(CSVGElement *path)
{
    return path->getAttribute(QStringLiteral("d")).contains(QLatin1Char('C'), Qt::CaseInsensitive);
}

} // namespace

class tst_SvgViewPictures : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void tracedOutlinesBecomePaths_data();
    void tracedOutlinesBecomePaths();
    void cancelledTracingChangesNothing_data();
    void cancelledTracingChangesNothing();
    void pictureReachesTheDialogAsItMeasures();
    void unreadablePictureSaysSo();
    void insertImageFile_data();
    void insertImageFile();
};

void tst_SvgViewPictures::tracedOutlinesBecomePaths_data()
{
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
    if (chooseFile)
        w.canvas.prompt.fileLists.enqueue({ w.picture("second.png") });
    const int before = w.rootChildren().size();
    w.canvas.view->vectorEngine();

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
    QCOMPARE(w.tracing.pictureSize, QSize(30, 40));
    QVERIFY(qGray(w.tracing.topMiddle) < 60);
    // The screen's resolution would make the outlines another size.
    QCOMPARE(w.tracing.pictureDotsPerMeter, 5906);
}

void tst_SvgViewPictures::unreadablePictureSaysSo()
{
    PictureCanvas w;
    QFile text(w.picture("notes.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    w.canvas.prompt.fileLists.enqueue({ text.fileName() });
    const int before = w.rootChildren().size();
    w.canvas.view->imageContour();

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
    QTest::newRow("a missing file") << "none.png" << false;
}

void tst_SvgViewPictures::insertImageFile()
{
    QFETCH(QString, file);
    QFETCH(bool, inserted);

    PictureCanvas w;
    const int before = w.rootChildren().size();
    const int updates = w.canvas.host.actionUpdates;
    w.canvas.view->insertImageFile(w.pictures.filePath(file));

    QCOMPARE(w.rootChildren().size(), before + (inserted ? 1 : 0));
    if (!inserted)
        return;
    CSVGElement *image = w.rootChildren().last();
    QCOMPARE(image->tagName(), QStringLiteral("image"));
    QFile source(w.picture("first.png"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(image->getAttribute(QStringLiteral("xlink:href"))
                .contains(QString::fromLatin1(source.readAll().toBase64())));
    QVERIFY(w.canvas.host.actionUpdates > updates);
}

ZORBIX_TEST_MAIN(tst_SvgViewPictures)
#include "tst_svgviewpictures.moc"
