/*
 * Takes the photo tracing dialog from reading a picture through straightening and optional
 * background removal to the traced polygons in millimetres. Reading is asynchronous, so a test
 * hands over the file, waits until the dialog is ready and only then sets sizes and options. A
 * click on Start returns when the run has ended, so results and messages are checked right after
 * it; a dialog that is shown starts by itself and is awaited through the event loop. A local image
 * server, with its address in the settings, stands in for background removal and counts the
 * requests.
 */
#include "dialogs/phototracedialog.h"

#include "common/tracing/imagetrace.h"
#include "common/tracing/opencvtrace.h"
#include "dialogs/imagewidget.h"
#include "imagestandin.h"
#include "platform/picturereader.h"
#include "support/scriptedprompt.h"
#include "support/sheetphoto.h"
#include "support/testenvironment.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <new>
#include <optional>

namespace {

const QByteArray kToken = "token-for-tests";

// The dialog's form, found by the names the canvas and the form share.
struct Form
{
    // The pointers belong to the dialog, so a Form must not be used after its dialog is gone. A
    // name that is not found gives null, and the button box is already used here to reach its OK
    // button.
    explicit Form(ImagePerspectiveDialog &dialog)
        : editX(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("editX")))
        , editY(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("editY")))
        , slider(dialog.findChild<QSlider *>(QStringLiteral("sliderQuality")))
        , quality(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("spinBoxQuality")))
        , normal(dialog.findChild<QRadioButton *>(QStringLiteral("radioNormal")))
        , fine(dialog.findChild<QRadioButton *>(QStringLiteral("radioFine")))
        , hyper(dialog.findChild<QRadioButton *>(QStringLiteral("radioHyper")))
        , autoBox(dialog.findChild<QGroupBox *>(QStringLiteral("checkAuto")))
        , removeBG(dialog.findChild<QCheckBox *>(QStringLiteral("cbRemoveBG")))
        , reversal(dialog.findChild<QCheckBox *>(QStringLiteral("cbReversalColor")))
        , start(dialog.findChild<QToolButton *>(QStringLiteral("buttonStart")))
        , zoomIn(dialog.findChild<QToolButton *>(QStringLiteral("buttonZoomin")))
        , zoomOut(dialog.findChild<QToolButton *>(QStringLiteral("buttonZoomout")))
        , restore(dialog.findChild<QToolButton *>(QStringLiteral("buttonRestore")))
        , ok(dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
                 ->button(QDialogButtonBox::Ok))
        , scrollArea(dialog.findChild<QScrollArea *>(QStringLiteral("scrollArea")))
        , image(dialog.findChild<ImageWidget *>(QStringLiteral("widget")))
    {
    }
    QDoubleSpinBox *editX;
    QDoubleSpinBox *editY;
    QSlider *slider;
    QDoubleSpinBox *quality;
    QRadioButton *normal;
    QRadioButton *fine;
    QRadioButton *hyper;
    QGroupBox *autoBox;
    QCheckBox *removeBG;
    QCheckBox *reversal;
    QToolButton *start;
    QToolButton *zoomIn;
    QToolButton *zoomOut;
    QToolButton *restore;
    QPushButton *ok;
    QScrollArea *scrollArea;
    ImageWidget *image;
};

// The corners run from the upper left down the left side and round. They are pixel positions, so
// 640 x 480 ends at (639, 479). The order matters, as polygons are compared point by point.
QPolygon wholeImage(int w, int h)
{
    return QPolygon(
        QVector<QPoint> { QPoint(0, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w - 1, 0) });
}

// For a shape with a hole this is only the area inside the given path. Callers subtract the hole's
// area themselves.
double area(const QPainterPath &path)
{
    return ZorbixTest::pathArea(path);
}

// Hands the dialog its picture and waits until it has read it, as it does
// while it shows.
bool read(ImagePerspectiveDialog &dialog, const QString &path)
{
    dialog.setImageFile(path);
    QDeadlineTimer deadline(60000);
    // qWait() runs the event loop, without which the dialog could not take in the finished
    // picture.
    while (!dialog.isPictureReady() && !deadline.hasExpired())
        QTest::qWait(5);
    return dialog.isPictureReady();
}

// A tracer that runs out of memory.
class StarvedTracer : public Corvane::ImageTrace
{
public:
    QList<Corvane::Polygon> trace(const QString &, const Corvane::TraceSetting &, QPointF,
                                  bool) override
    {
        // Tracing runs outside the GUI thread, so the dialog has to catch this there and carry the
        // failure over. An exception that leaves a thread's function ends the program.
        throw std::bad_alloc();
    }
};

// A tracer that finishes only once the GUI thread has run an event, and
// from there notes whether Start and OK waited meanwhile.
class WaitingTracer : public Corvane::ImageTrace
{
public:
    // Kept outside the tracer, which the dialog owns and may already have destroyed when the test
    // looks. Both start as false, so an event that never ran counts as a failure.
    struct Findings
    {
        bool eventRan = false;
        bool buttonsWaited = false;
    };
    WaitingTracer(Findings &findings, QWidget *start, QWidget *ok)
        : m_findings(findings)
        , m_start(start)
        , m_ok(ok)
    {
    }
    QList<Corvane::Polygon> trace(const QString &path, const Corvane::TraceSetting &setting,
                                  QPointF scale, bool reverse) override
    {
        // The semaphore starts empty, so the tracer blocks below until the queued event releases
        // it.
        QSemaphore released;
        // With qApp as context the function runs in the GUI thread, where widgets may be read. It
        // notes the button states before it releases the semaphore, so they are complete when the
        // tracer goes on.
        QTimer::singleShot(0, qApp, [this, &released] {
            m_findings.buttonsWaited = !m_start->isEnabled() && !m_ok->isEnabled();
            released.release();
        });
        // Generous: a loaded machine is slow, a blocked GUI thread never answers.
        m_findings.eventRan = released.tryAcquire(1, 30000);
        // The real trace follows, so the run ends like any other, with polygons and an enabled OK
        // button.
        return Corvane::ImageTrace::trace(path, setting, scale, reverse);
    }

private:
    Findings &m_findings;
    QWidget *m_start;
    QWidget *m_ok;
};

} // namespace

class tst_ImagePerspectiveDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void sizesAndQualityPresets();
    void outputSizeInPixels_data();
    void outputSizeInPixels();
    void modeZeroStartsOnMarkAndRemovesBackground();
    void modeOneStartsOnWholeImage();
    void photoTracedAtTrueSize_data();
    void photoTracedAtTrueSize();
    void removalFailureKeepsTrace_data();
    void removalFailureKeepsTrace();
    void startRefusesWithAMessage_data();
    void startRefusesWithAMessage();
    void absurdResolutionStaysInRange();
    void transparentArtTracedInEveryMode_data();
    void transparentArtTracedInEveryMode();
    void escapeEndsTheBackgroundRemoval();
    void startWithoutAMarkedAreaSaysSo();
    void outOfMemoryReportedAndEarlierTraceKept_data();
    void outOfMemoryReportedAndEarlierTraceKept();
    void pictureBeyondTheMemorySaysSo();
    void showsAtOnceAndReadsThePictureOnce();
    void windowAnswersWhileTracing();
    void showStartsAndFitsZoom();
    void correctedFilesRemovedWithDialog();

private:
    QString save(const QImage &image, const QString &name);
    QString plainImage(int w, int h, int dpm);
    QString savePng(int w, int h, int dpm, const QString &name);
    // Replaced before each test, which also deletes the pictures of the test before.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ImageStandin> m_standin;
};

void tst_ImagePerspectiveDialog::init()
{
    // The reset comes first, or it would wipe the server address stored below. The server must
    // listen before its address is asked for, and the address must be stored before a test starts
    // a run.
    ZorbixTest::resetSettings();
    m_dir = std::make_unique<QTemporaryDir>();
    m_standin = std::make_unique<ImageStandin>();
    QVERIFY(m_standin->listen());
    m_standin->setExpectedToken(kToken);
    QSettings().setValue(QStringLiteral("hpgl/ImageServer"), m_standin->address());
}

// Writes a plain white picture. Only its pixels and its resolution matter, as together they give
// its size: 200 pixels at 3780 dots per metre are 52.9 mm.
QString tst_ImagePerspectiveDialog::savePng(int w, int h, int dpm, const QString &name)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return save(image, name);
}

// An empty path tells that the picture could not be written. The file type follows from the suffix
// of the name.
QString tst_ImagePerspectiveDialog::save(const QImage &image, const QString &name)
{
    const QString path = m_dir->filePath(name);
    return image.save(path) ? path : QString();
}

QString tst_ImagePerspectiveDialog::plainImage(int w, int h, int dpm)
{
    return savePng(w, h, dpm, QStringLiteral("plain.png"));
}

void tst_ImagePerspectiveDialog::sizesAndQualityPresets()
{
    ImagePerspectiveDialog dialog(1);
    Form form(dialog);
    QVERIFY(read(dialog, plainImage(2000, 1000, 11811))); // 300 dpi
    // 2000 pixels / 11811 dots per metre = 169.33 mm.
    QCOMPARE(form.editX->value(), 169.33);
    QCOMPARE(form.editY->value(), 84.67);
    // The slider counts tenths of the quality, so 60 stands for 6.0, at which the longer side
    // measures 1016 mm.
    QCOMPARE(form.slider->maximum(), 60);

    form.fine->click();
    QCOMPARE(form.slider->value(), 30);
    QCOMPARE(form.quality->value(), 3.0);
    QCOMPARE(form.editX->value(), 508.0);
    // The quality multiplies the exact size, not the rounded one shown: 84.667 x 3 gives 254.00,
    // while 84.67 x 3 would give 254.01.
    QCOMPARE(form.editY->value(), 254.0);

    // Clicking the checked preset again sets the slider again.
    form.slider->setValue(12);
    QCOMPARE(form.quality->value(), 1.2);
    form.fine->click();
    QCOMPARE(form.slider->value(), 30);

    form.hyper->click();
    QCOMPARE(form.slider->value(), 60);
    QCOMPARE(form.editX->value(), 1016.0); // the longer side close to a metre
    form.normal->click();
    QCOMPARE(form.slider->value(), 0);
    QCOMPARE(form.editX->value(), 169.33); // quality 0 counts as 1
}

void tst_ImagePerspectiveDialog::outputSizeInPixels_data()
{
    QTest::addColumn<int>("dpm");
    QTest::addColumn<QSize>("imageSize");
    QTest::addColumn<double>("autoX");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QSize>("output");
    // The picture keeps its resolution: 100.9 mm at 11811 dots per metre are
    // 1191.7 pixels, whole millimetres would make the outline 0.9 mm short.
    QTest::newRow("300 dpi, to the nearest pixel")
        << 11811 << QSize(2000, 1000) << 169.33 << 100.9 << 50.99 << QSize(1192, 602);
    // 96 dpi counts as 3780 dots per metre, which makes 378 pixels exactly 100 mm. The unrounded
    // 3779.5 would show 100.01.
    QTest::newRow("negative resolution counts as 96 dpi")
        << -1 << QSize(378, 189) << 100.0 << 100.0 << 50.0 << QSize(378, 189);
}

void tst_ImagePerspectiveDialog::outputSizeInPixels()
{
    QFETCH(int, dpm);
    QFETCH(QSize, imageSize);
    QFETCH(double, autoX);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QSize, output);
    QImage image(imageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QString path;
    // A negative resolution is written by a helper of its own, into a BMP file.
    if (dpm > 0) {
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        path = save(image, QStringLiteral("input.png"));
    } else {
        path = m_dir->filePath(QStringLiteral("input.bmp"));
        QVERIFY(ZorbixTest::writeBmpWithDotsPerMeter(image, path, dpm));
    }
    ImagePerspectiveDialog dialog(1);
    Form form(dialog);
    QVERIFY(read(dialog, path));
    QCOMPARE(form.editX->value(), autoX);
    // Without background removal the run stays local and needs no answer from the server.
    form.removeBG->setChecked(false);
    // Reading the picture fills in both size fields, so the wanted size can be entered only
    // afterwards.
    form.editX->setValue(x);
    form.editY->setValue(y);
    ZorbixTest::ScriptedPrompt prompt;
    form.start->click();
    QCOMPARE(QImage(dialog.correctedImagePath()).size(), output);
    // A blank picture traces to nothing, and says so: there is nothing to accept.
    QVERIFY(dialog.getPolygons().isEmpty());
    QVERIFY(!form.ok->isEnabled());
    QCOMPARE(prompt.messages.size(), 1);
    QVERIFY(prompt.messages[0].text.startsWith(QLatin1String("Nothing was traced")));
}

void tst_ImagePerspectiveDialog::modeZeroStartsOnMarkAndRemovesBackground()
{
    const ZorbixTest::SheetPhoto photo = ZorbixTest::makeSheetPhoto();
    const QString path = save(photo.image, QStringLiteral("my photo.png"));
    // The same search for the sheet's mark is run here on the same file, to give the quad and size
    // the dialog must start with.
    double widthCm = 0, heightCm = 0;
    const QPolygon marked
        = Corvane::OpenCVTrace().getPerspectiveRectFromMark(path, widthCm, heightCm);

    ImagePerspectiveDialog dialog(0);
    dialog.setSavedTokenSource([] { return QString::fromUtf8(kToken); });
    Form form(dialog);
    QVERIFY(read(dialog, path));
    // The dialog is not shown, so isVisible() would be false for every widget. isHidden() tells
    // which ones were hidden on purpose.
    QVERIFY(form.autoBox->isHidden());
    QVERIFY(form.removeBG->isHidden());
    QVERIFY(!form.reversal->isHidden());
    QVERIFY(form.removeBG->isChecked());
    QVERIFY(!form.autoBox->isChecked());
    QCOMPARE(form.image->getPolygon(), marked);
    // Centimetres become millimetres with two decimals: 12.3456 cm gives 12345.6, rounded 12346,
    // then 123.46 mm.
    QCOMPARE(form.editX->value(), std::round(1000 * widthCm) / 100);
    QCOMPARE(form.editY->value(), std::round(1000 * heightCm) / 100);
    QVERIFY(!form.ok->isEnabled());

    form.start->click();
    // The click has waited for the server's answer and the trace, so everything below can be
    // checked at once.
    QCOMPARE(m_standin->requestCount(), 1);
    QCOMPARE(m_standin->lastAuthorization(), kToken);
    // What is sent is the straightened picture, not the photo the user chose.
    QCOMPARE(m_standin->lastFileName(), QFileInfo(dialog.correctedImagePath()).fileName());
    QCOMPARE(m_standin->lastContentType(), QByteArray("application/files"));
    QVERIFY(form.ok->isEnabled());
    QVERIFY(!dialog.getPolygons().isEmpty());
}

void tst_ImagePerspectiveDialog::modeOneStartsOnWholeImage()
{
    const ZorbixTest::SheetPhoto photo = ZorbixTest::makeSheetPhoto();
    const QString path = save(photo.image, QStringLiteral("photo.png"));
    ImagePerspectiveDialog dialog(1);
    Form form(dialog);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QCOMPARE(
        dialog.size(),
        QSize(int(std::lround(screen.width() * 0.8)), int(std::lround(screen.height() * 0.8))));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Image Perpective"));
    QVERIFY(!form.ok->isEnabled());
    QVERIFY(read(dialog, path));
    QVERIFY(!form.autoBox->isHidden());
    QVERIFY(!form.removeBG->isHidden());
    QVERIFY(form.autoBox->isChecked());
    QCOMPARE(form.image->getPolygon(), wholeImage(640, 480));
    QCOMPARE(form.editX->value(), 320.0); // 640 px at 2000 dots per metre
    QCOMPARE(form.editY->value(), 240.0);

    // Restore brings back the marked sheet; unticking Auto changes nothing.
    form.restore->click();
    // Whatever the mark search finds, it must differ from the whole picture, or the check after
    // unticking Auto would prove nothing.
    const QPolygon marked = form.image->getPolygon();
    QVERIFY(marked != wholeImage(640, 480));
    form.autoBox->setChecked(false);
    QCOMPARE(form.image->getPolygon(), marked);
    form.zoomIn->click();
    QCOMPARE(form.image->zoom(), 1.1);
    // The tool buttons show their pictures, not blank squares.
    for (const QToolButton *button : { form.zoomIn, form.zoomOut, form.restore })
        QVERIFY2(!button->icon().availableSizes().isEmpty(), qPrintable(button->objectName()));
}

void tst_ImagePerspectiveDialog::photoTracedAtTrueSize_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("halfSizeAnswer");
    QTest::newRow("traced here") << 1 << false;
    QTest::newRow("through background removal") << 0 << false;
    // The answer covers what was sent, whatever its pixels.
    QTest::newRow("removal answered at half the size") << 0 << true;
}

void tst_ImagePerspectiveDialog::photoTracedAtTrueSize()
{
    QFETCH(int, mode);
    QFETCH(bool, halfSizeAnswer);
    // Set before Start, as the mode decides how the server answers the coming request.
    if (halfSizeAnswer)
        m_standin->setMode(ImageStandin::Mode::HalfSize);
    const ZorbixTest::SheetPhoto photo = ZorbixTest::makeSheetPhoto();
    ImagePerspectiveDialog dialog(mode);
    dialog.setSavedTokenSource([] { return QString::fromUtf8(kToken); });
    Form form(dialog);
    QVERIFY(read(dialog, save(photo.image, QStringLiteral("photo.png"))));
    // Mode 1 begins with the whole photo marked. Without Restore the sheet's size entered below
    // would be stretched over the photo's surroundings too, and the trace would come out too
    // small.
    if (mode == 1) {
        form.restore->click();
        form.removeBG->setChecked(false);
    }
    // The true size of the sheet sets the scale from pixels to millimetres.
    form.editX->setValue(photo.sheetMm.width());
    form.editY->setValue(photo.sheetMm.height());
    form.start->click();

    const QList<Corvane::Polygon> polygons = dialog.getPolygons();
    // The L must come out as one outline with its hole as the only child. Both counts are checked
    // before the elements are used.
    QCOMPARE(polygons.size(), 1);
    QCOMPARE(polygons[0].children.size(), 1);
    const double traced = area(polygons[0].path) - area(polygons[0].children[0].path);
    QVERIFY2(std::fabs(traced - photo.shapeAreaMm2) < 0.02 * photo.shapeAreaMm2,
             qPrintable(QString::number(traced)));
    // Upright and in place: the L's long arm on the left, the hole near its top.
    const QRectF outline = polygons[0].path.boundingRect();
    const QRectF hole = polygons[0].children[0].path.boundingRect();
    // Each of the four edges may be off by less than 3 mm, so a shift counts as much as a wrong
    // size.
    auto near = [](const QRectF &a, const QRectF &b) {
        return std::fabs(a.left() - b.left()) < 3 && std::fabs(a.top() - b.top()) < 3
            && std::fabs(a.right() - b.right()) < 3 && std::fabs(a.bottom() - b.bottom()) < 3;
    };
    QVERIFY2(near(outline, QRectF(30, 20, 100, 100)),
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(outline.left())
                            .arg(outline.top())
                            .arg(outline.right())
                            .arg(outline.bottom())));
    QVERIFY(near(hole, QRectF(40, 30, 20, 20)));
    QVERIFY(polygons[0].path.contains(QPointF(50, 110))); // foot of the long arm
    // This point lies inside the bounding box of 30 to 130 by 20 to 120 mm. A mirrored or turned L
    // would pass the box check but not these two points.
    QVERIFY(!polygons[0].path.contains(QPointF(110, 110))); // the L's open corner
}

void tst_ImagePerspectiveDialog::removalFailureKeepsTrace_data()
{
    QTest::addColumn<int>("failure"); // 0: HTTP 500, 1: no answer, 2: wrong token
    QTest::addColumn<bool>("tracedBefore");
    QTest::newRow("server error, no earlier trace") << 0 << false;
    QTest::newRow("server error keeps the earlier trace") << 0 << true;
    QTest::newRow("no answer ends at the limit") << 1 << true;
    QTest::newRow("refused token") << 2 << false;
}

// A removal that fails must cost the user nothing: the polygons and the state of OK stay as they
// were before the run, and one warning appears.
void tst_ImagePerspectiveDialog::removalFailureKeepsTrace()
{
    QFETCH(int, failure);
    QFETCH(bool, tracedBefore);
    const ZorbixTest::SheetPhoto photo = ZorbixTest::makeSheetPhoto();
    ImagePerspectiveDialog dialog(1);
    dialog.setSavedTokenSource(
        [failure] { return QString::fromUtf8(failure == 2 ? "stale" : kToken); });
    // Only the silent server has to run into the limit; the others answer, and
    // a loaded machine must not turn their answer into a time-out.
    dialog.setRemovalTimeout(failure == 1 ? 300 : 30000);
    Form form(dialog);
    QVERIFY(read(dialog, save(photo.image, QStringLiteral("photo.png"))));
    form.restore->click();
    int before = 0;
    if (tracedBefore) {
        // The earlier trace is made without background removal, so it succeeds without the server
        // and sends no request.
        form.removeBG->setChecked(false);
        form.start->click();
        before = dialog.getPolygons().size();
        QVERIFY(before > 0);
        QVERIFY(form.ok->isEnabled());
        form.removeBG->setChecked(true);
    }
    // For the wrong token the server stays in its answering mode, as it refuses by comparing the
    // token it receives with the one it expects.
    m_standin->setMode(failure == 0       ? ImageStandin::Mode::ServerError
                           : failure == 1 ? ImageStandin::Mode::Mute
                                          : ImageStandin::Mode::Answer);
    ZorbixTest::ScriptedPrompt prompt;
    form.start->click();
    // The earlier trace was local, so this one request belongs to the failing run. It also shows
    // that the dialog does not try again by itself.
    QCOMPARE(m_standin->requestCount(), 1);
    QCOMPARE(prompt.messages.size(), 1);
    QCOMPARE(prompt.messages[0].kind, ZorbixTest::ScriptedPrompt::Kind::Warning);
    QCOMPARE(prompt.messages[0].title, QStringLiteral("Warring"));
    QCOMPARE(dialog.getPolygons().size(), before);
    QCOMPARE(form.ok->isEnabled(), tracedBefore);
    // Start has to be usable again after a failure, so the user can repeat the run.
    QVERIFY(form.start->isEnabled());
}

void tst_ImagePerspectiveDialog::startRefusesWithAMessage_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("message");
    QTest::newRow("unreadable picture") << "missing.png" << 10.0 << 10.0 << "could not be read";
    QTest::newRow("nothing") << "small.png" << 0.0 << 10.0 << "too small";
    QTest::newRow("below a pixel") << "coarse.png" << 0.9 << 10.0 << "too small";
    // 99999 mm square at 300 dpi: about 1.4e12 pixels.
    QTest::newRow("beyond the memory") << "fine.png" << 99999.0 << 99999.0 << "million pixels";
}

void tst_ImagePerspectiveDialog::startRefusesWithAMessage()
{
    QFETCH(QString, picture);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, message);
    // All three pictures are written for every row, and the row names the one to use.
    // "missing.png" is not among them.
    savePng(200, 100, 3780, QStringLiteral("small.png"));
    savePng(200, 100, 500, QStringLiteral("coarse.png")); // 0.9 mm: 0.45 pixels
    savePng(2000, 1000, 11811, QStringLiteral("fine.png"));

    ImagePerspectiveDialog dialog(1);
    Form form(dialog);
    // Set up before the picture is read, so a warning raised while reading counts towards the
    // single one allowed.
    ZorbixTest::ScriptedPrompt prompt;
    QVERIFY(read(dialog, m_dir->filePath(picture)));
    form.removeBG->setChecked(false);
    form.editX->setValue(x);
    form.editY->setValue(y);
    form.start->click();
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 1);
    QVERIFY2(prompt.messages[0].text.contains(message), qPrintable(prompt.messages[0].text));
    // The size is refused before anything is straightened, so no corrected picture may exist and
    // no request may have been sent.
    QVERIFY(dialog.correctedImagePath().isEmpty());
    QCOMPARE(m_standin->requestCount(), 0);
    QVERIFY(!form.ok->isEnabled());
    QVERIFY(form.start->isEnabled());
}

void tst_ImagePerspectiveDialog::absurdResolutionStaysInRange()
{
    // 10^9 dots per metre would make the picture 2 nanometres: no picture
    // states that, so it counts as 96 dpi, and the quality stays in its range.
    ImagePerspectiveDialog dialog(1);
    Form form(dialog);
    QVERIFY(read(dialog, savePng(2, 2, 1000000000, QStringLiteral("dense.png"))));
    // 2 pixels / 3780 dots per metre = 0.529 mm, shown as 0.53.
    QCOMPARE(form.editX->value(), 0.53);
    QCOMPARE(form.editY->value(), 0.53);
    QVERIFY(form.slider->maximum() > 0);
    // Reaching a metre from 0.53 mm would take a quality of about 1890. The slider must stop at
    // the limit of the quality field, counted in tenths.
    QVERIFY(form.slider->maximum() <= int(std::lround(form.quality->maximum() * 10)));
    form.hyper->click();
    QCOMPARE(form.slider->value(), form.slider->maximum());
}

void tst_ImagePerspectiveDialog::transparentArtTracedInEveryMode_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("removal");
    // White art would vanish if the ground were turned white, and black art if the alpha were
    // simply dropped, as Qt::transparent is black with alpha 0. Red covers a colour that is
    // neither.
    const QList<QPair<const char *, QColor>> colours { { "white", Qt::white },
                                                       { "black", Qt::black },
                                                       { "red", Qt::red } };
    // Each colour takes three roads, which gives nine rows.
    for (const auto &colour : colours) {
        QTest::addRow("%s, image contour", colour.first) << colour.second << 0 << true;
        QTest::addRow("%s, vector engine, background removal", colour.first)
            << colour.second << 1 << true;
        QTest::addRow("%s, vector engine", colour.first) << colour.second << 1 << false;
    }
}

// A decal on a transparent ground: the transparent part is background,
// whatever the colour of the art, on every road through the dialog.
void tst_ImagePerspectiveDialog::transparentArtTracedInEveryMode()
{
    QFETCH(QColor, colour);
    QFETCH(int, mode);
    QFETCH(bool, removal);
    // 80 x 40 mm at 300 dpi; the decal 60 x 24 mm with a round hole 10 mm across.
    QImage art(945, 472, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    art.setDotsPerMeterX(11811);
    art.setDotsPerMeterY(11811);
    {
        QPainter painter(&art);
        painter.setRenderHint(QPainter::Antialiasing);
        // A painter path fills by the odd-even rule unless told otherwise, so the circle inside
        // the rectangle becomes a hole.
        QPainterPath decal;
        decal.addRect(QRectF(10, 8, 60, 24));
        decal.addEllipse(QPointF(25, 20), 5, 5);
        // From here on the painter's units are millimetres, at 11.811 pixels each. The enclosing
        // block ends the painter before the picture is saved.
        painter.scale(11.811, 11.811);
        painter.fillPath(decal, colour);
    }
    // 1440 - 78.54 = 1361.46 square millimetres, of which the trace may miss 2 percent.
    const double decalMm2 = 60 * 24 - M_PI * 25;

    ImagePerspectiveDialog dialog(mode);
    dialog.setSavedTokenSource([] { return QString::fromUtf8(kToken); });
    Form form(dialog);
    ZorbixTest::ScriptedPrompt prompt;
    QVERIFY(read(dialog, save(art, QStringLiteral("decal.png"))));
    form.removeBG->setChecked(removal);
    // The art shows no marked sheet, so the whole picture is marked by hand for both modes.
    form.image->setPolygon(wholeImage(art.width(), art.height()));
    // This is the true size of the picture: 945 / 11.811 = 80.01 and 472 / 11.811 = 39.96. Any
    // other size would scale the traced area.
    form.editX->setValue(80.01);
    form.editY->setValue(39.96);
    form.start->click();

    QCOMPARE(prompt.messages.size(), 0);
    const QList<Corvane::Polygon> polygons = dialog.getPolygons();
    QCOMPARE(polygons.size(), 1);
    QCOMPARE(polygons[0].children.size(), 1);
    const double traced = area(polygons[0].path) - area(polygons[0].children[0].path);
    QVERIFY2(std::fabs(traced - decalMm2) < 0.02 * decalMm2, qPrintable(QString::number(traced)));
    QVERIFY(form.ok->isEnabled());
    // Its background is known: the image server is not asked to guess it.
    QCOMPARE(m_standin->requestCount(), 0);
}

void tst_ImagePerspectiveDialog::escapeEndsTheBackgroundRemoval()
{
    const ZorbixTest::SheetPhoto photo = ZorbixTest::makeSheetPhoto();
    // The server takes the request but never answers, so without Escape the run would last until
    // the time limit.
    m_standin->setMode(ImageStandin::Mode::Mute);
    ImagePerspectiveDialog dialog(0);
    dialog.setSavedTokenSource([] { return QString::fromUtf8(kToken); });
    // Twice the 10 seconds allowed below, so an end by time-out cannot pass for an end by Escape.
    dialog.setRemovalTimeout(20000);
    Form form(dialog);
    QVERIFY(read(dialog, save(photo.image, QStringLiteral("photo.png"))));
    ZorbixTest::ScriptedPrompt prompt;
    // The operator presses Escape once the dialog waits for the image server.
    QElapsedTimer clock;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        // Looks again every 10 ms until the request has arrived. A key sent earlier would close
        // the dialog before the wait under test had begun.
        if (m_standin->requestCount() == 0 || !dialog.isVisible())
            return;
        // Stopped before the key is sent, as events may run while the key is handled and would
        // press it a second time.
        operatorHand.stop();
        clock.start();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    operatorHand.start(10);
    dialog.show(); // Start runs as the dialog shows
    // The clock becomes valid only when the key is pressed, so this cannot succeed before the run.
    // The enabled Start button shows that the run has wound down.
    QTRY_VERIFY_WITH_TIMEOUT(clock.isValid() && form.start->isEnabled(), 60000);
    // Ended at once, not at the server's time limit, and without a word.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!dialog.isVisible());
    // Leaves time for a late message to appear before none is expected.
    QTest::qWait(200);
    QCOMPARE(prompt.messages.size(), 0);
    QVERIFY(dialog.getPolygons().isEmpty());
}

void tst_ImagePerspectiveDialog::startWithoutAMarkedAreaSaysSo()
{
    const ZorbixTest::SheetPhoto photo = ZorbixTest::makeSheetPhoto();
    ImagePerspectiveDialog dialog(0);
    Form form(dialog);
    QVERIFY(read(dialog, save(photo.image, QStringLiteral("photo.png"))));
    // Delete takes the quad away.
    QTest::keyClick(form.image, Qt::Key_Delete);
    ZorbixTest::ScriptedPrompt prompt;
    form.start->click();
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 1);
    QVERIFY2(prompt.messages[0].text.startsWith(QLatin1String("No area of the picture is marked")),
             qPrintable(prompt.messages[0].text));
    // The refusal comes before the straightening and before any request to the server.
    QVERIFY(dialog.correctedImagePath().isEmpty());
    QCOMPARE(m_standin->requestCount(), 0);
    // Restored, the quad marks the sheet again.
    form.restore->click();
    form.removeBG->setChecked(false);
    form.start->click();
    // Still only the message from the first attempt: the second one succeeds in silence.
    QCOMPARE(prompt.messages.size(), 1);
    QVERIFY(!dialog.getPolygons().isEmpty());
}

void tst_ImagePerspectiveDialog::outOfMemoryReportedAndEarlierTraceKept_data()
{
    QTest::addColumn<bool>("whileStraightening");
    QTest::newRow("while straightening") << true;
    QTest::newRow("while tracing") << false;
}

// A first run succeeds, then a second one runs out of memory at the chosen step. The first trace
// must remain and can still be accepted.
void tst_ImagePerspectiveDialog::outOfMemoryReportedAndEarlierTraceKept()
{
    QFETCH(bool, whileStraightening);
    const ZorbixTest::SheetPhoto photo = ZorbixTest::makeSheetPhoto();
    ImagePerspectiveDialog dialog(1);
    Form form(dialog);
    QVERIFY(read(dialog, save(photo.image, QStringLiteral("photo.png"))));
    form.removeBG->setChecked(false);
    form.start->click();
    const int traced = dialog.getPolygons().size();
    QVERIFY(traced > 0);

    // The optional lets one row alone set the limit and keeps it in force until the test ends.
    std::optional<Pictures::MemoryLimit> memory;
    if (whileStraightening) {
        // The photo (640 x 480 pixels, 1.2 MB) fits; twice its size does not.
        form.editX->setValue(form.editX->value() * 2);
        form.editY->setValue(form.editY->value() * 2);
        // At 4 bytes a pixel the photo takes 1,228,800 bytes. Doubling both sides gives 1280 x 960
        // pixels and 4,915,200 bytes, well above the limit.
        memory.emplace(2000000);
    } else {
        // Exchanged only after the first run, which needed a working tracer.
        dialog.setTracerFactory([] { return std::make_unique<StarvedTracer>(); });
    }
    ZorbixTest::ScriptedPrompt prompt;
    form.start->click();
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 1);
    QVERIFY2(prompt.messages[0].text.contains(QLatin1String("not enough memory")),
             qPrintable(prompt.messages[0].text));
    QCOMPARE(dialog.getPolygons().size(), traced);
    QVERIFY(form.ok->isEnabled());
    QVERIFY(form.start->isEnabled());
}

void tst_ImagePerspectiveDialog::pictureBeyondTheMemorySaysSo()
{
    const ZorbixTest::SheetPhoto photo = ZorbixTest::makeSheetPhoto();
    const QString path = save(photo.image, QStringLiteral("photo.png"));
    ImagePerspectiveDialog dialog(0);
    Form form(dialog);
    ZorbixTest::ScriptedPrompt prompt;
    {
        // The photo needs 1,228,800 bytes. The limit covers the reading alone, so the second
        // warning stems from the picture that was never read, not from a limit still in force.
        const Pictures::MemoryLimit memory(1000000);
        QVERIFY(read(dialog, path));
    }
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 1);
    QCOMPARE(prompt.messages[0].text,
             QStringLiteral("There is not enough memory to read a picture of 640 x 480 pixels."));
    // Start has nothing to work on and says why once more.
    form.start->click();
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 2);
    QCOMPARE(prompt.messages[1].text, prompt.messages[0].text);
    QCOMPARE(m_standin->requestCount(), 0);
}

void tst_ImagePerspectiveDialog::showsAtOnceAndReadsThePictureOnce()
{
    // The dialog stands while the picture is read, with the step shown, and
    // what it read is all it works on: the file may go away afterwards.
    const ZorbixTest::SheetPhoto photo = ZorbixTest::makeSheetPhoto();
    const QString path = save(photo.image, QStringLiteral("photo.png"));
    ImagePerspectiveDialog dialog(1);
    Form form(dialog);
    auto *progress = dialog.findChild<QProgressBar *>(QStringLiteral("progressWork"));
    QVERIFY(progress);
    QVERIFY(progress->isHidden());
    dialog.setImageFile(path);
    // No event has run since the call above, so this is the state it leaves behind: the progress
    // is shown and Start is locked until the picture has arrived.
    QVERIFY(!dialog.isPictureReady());
    QVERIFY(!progress->isHidden());
    QVERIFY(!form.start->isEnabled());
    QSignalSpy ready(&dialog, &ImagePerspectiveDialog::pictureReady);
    QVERIFY(ready.wait(60000));
    QVERIFY(dialog.isPictureReady());
    QVERIFY(progress->isHidden());
    QVERIFY(form.start->isEnabled());
    QCOMPARE(form.image->image().size(), QSize(640, 480));

    // With the file gone, both the search for the mark and the straightening have to work from the
    // picture in memory.
    QVERIFY(QFile::remove(path));
    form.restore->click();
    form.removeBG->setChecked(false);
    form.editX->setValue(photo.sheetMm.width());
    form.editY->setValue(photo.sheetMm.height());
    form.start->click();
    QCOMPARE(dialog.getPolygons().size(), 1);

    // Closed while it reads, the dialog leaves no busy cursor behind.
    {
        // No events run inside this block, so the dialog is destroyed before its picture is ready.
        // Its destruction has to take back the busy cursor.
        ImagePerspectiveDialog closed(0);
        closed.setImageFile(save(photo.image, QStringLiteral("again.png")));
        QVERIFY(QGuiApplication::overrideCursor());
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_ImagePerspectiveDialog::windowAnswersWhileTracing()
{
    const ZorbixTest::SheetPhoto photo = ZorbixTest::makeSheetPhoto();
    ImagePerspectiveDialog dialog(1);
    Form form(dialog);
    QVERIFY(read(dialog, save(photo.image, QStringLiteral("photo.png"))));
    form.removeBG->setChecked(false);
    WaitingTracer::Findings findings;
    // The factory captures the findings and the form by reference, so both must last as long as
    // the dialog may trace.
    dialog.setTracerFactory(
        [&] { return std::make_unique<WaitingTracer>(findings, form.start, form.ok); });
    form.start->click();
    // False would mean that the GUI thread ran no event for 30 seconds, because the click on Start
    // blocked it.
    QVERIFY(findings.eventRan);
    QVERIFY(findings.buttonsWaited);
    QVERIFY(!dialog.getPolygons().isEmpty());
    QVERIFY(form.ok->isEnabled());
    QVERIFY(form.start->isEnabled());
}

void tst_ImagePerspectiveDialog::showStartsAndFitsZoom()
{
    const ZorbixTest::SheetPhoto photo = ZorbixTest::makeSheetPhoto();
    ImagePerspectiveDialog dialog(1);
    Form form(dialog);
    dialog.setImageFile(save(photo.image, QStringLiteral("photo.png")));
    // Unticked before the dialog shows, as the first run starts by itself and would otherwise turn
    // to the server.
    form.removeBG->setChecked(false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY_WITH_TIMEOUT(form.ok->isEnabled(), 60000); // the first run follows the show
    // The tighter side decides, with 5 percent left free: an area of 1280 x 720 gives the smaller
    // of 1.425 and 1.9.
    const auto fitted = [&form] {
        const QRect area = form.scrollArea->rect();
        return std::min(area.height() * 0.95 / 480, area.width() * 0.95 / 640);
    };
    // The progress row comes and goes while the picture is read and traced:
    // the fitted picture follows its area until the operator zooms.
    QTRY_COMPARE(form.image->zoom(), fitted());
    const double before = form.image->zoom();
    // Both sides grow, because either of them can be the one that limits the zoom.
    dialog.resize(dialog.size() + QSize(300, 200));
    QTRY_VERIFY(form.image->zoom() > before);
    QCOMPARE(form.image->zoom(), fitted());

    // Panning moves the scroll bars against the hand.
    form.image->setZoom(4.0);
    QApplication::processEvents();
    QScrollBar *bar = form.scrollArea->horizontalScrollBar();
    bar->setValue(100);
    emit form.image->scrollChange(30, 0);
    // Dragging 30 to the right takes the bar from 100 back to 70.
    QCOMPARE(bar->value(), 70);
    dialog.close();
}

void tst_ImagePerspectiveDialog::correctedFilesRemovedWithDialog()
{
    // Declared outside the block, so the path is still known when the dialog that made the file
    // has been destroyed.
    QString corrected;
    {
        ZorbixTest::ScriptedPrompt prompt; // the plain picture traces to nothing
        ImagePerspectiveDialog dialog(1);
        Form form(dialog);
        QVERIFY(read(dialog, plainImage(200, 100, 3780)));
        form.removeBG->setChecked(false);
        form.start->click();
        corrected = dialog.correctedImagePath();
        QVERIFY(QFileInfo::exists(corrected));
    }
    QVERIFY(!QFileInfo::exists(corrected));
}

ZORBIX_TEST_MAIN(tst_ImagePerspectiveDialog)
#include "tst_phototracedialog.moc"
