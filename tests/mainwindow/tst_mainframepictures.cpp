#include "canvas/dialoglauncher.h"
#include "canvas/svgview.h"
#include "dialogs/phototracedialog.h"
#include "mainwindow/mainframe.h"
#include "mainwindow/mainframedialoglauncher.h"
#include "model/svgelementshape.h"
#include "nesting/vavozarazdialog.h"
#include "nesting/vedavurazadialog.h"
#include "support/canvasbusy.h"
#include "support/apptestmain.h"
#include "support/picturefiles.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <memory>
#include <optional>

using ZorbixTest::ScriptedPrompt;

namespace {

// Records the tracing modes asked for and traces nothing.
class TracingLauncher : public DialogLauncher
{
public:
    QList<int> modes;
    std::optional<QList<Corvane::Polygon>> runTracingDialog(int mode, const QString &,
                                                            QWidget *) override
    {
        modes << mode;
        return std::nullopt;
    }
};

struct Window
{
    ScriptedPrompt prompt;
    QTemporaryDir files;
    std::unique_ptr<CMainFrame> frame = std::make_unique<CMainFrame>();
    // After the window: it goes first and gives the window's launcher back.
    TracingLauncher tracing;
    DialogLauncher::Override tracingInUse { tracing };

    Window()
    {
        QImage picture(16, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(files.filePath(QStringLiteral("photo.png")));
    }
    QString photo() const { return files.filePath(QStringLiteral("photo.png")); }
    void trigger(CMainFrame::Action action) { frame->action(action)->trigger(); }
    int rootChildren() const
    {
        return frame->currentView()->document().getRootElement()->childCount();
    }
};

// Rejects the modal dialog that the launcher opens and reports what it was.
struct ModalProbe
{
    QString kind;
    QString designName;
    bool accept = false;

    void arm()
    {
        QTimer::singleShot(0, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *online = qobject_cast<VedaVurazaDialog *>(modal)) {
                kind = QStringLiteral("online");
                designName = online->designName();
            } else if (qobject_cast<Orvix::Placement::VavoZarazDialog *>(modal)) {
                kind = QStringLiteral("local");
            } else if (qobject_cast<ImagePerspectiveDialog *>(modal)) {
                kind = QStringLiteral("tracing");
            }
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                accept ? dialog->accept() : dialog->reject();
        });
    }
};

} // namespace

class tst_MainFramePictures : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void imageActionInsertsTheChosenPicture();
    void printImageWritesTheCutoutsIntoTheChosenFolder();
    void tracingActions_data();
    void tracingActions();
    void nestingActionChecksTheSelection();
    void launcherOpensTheNestingDialogs();
    void launcherOpensTheTracingDialog_data();
    void launcherOpensTheTracingDialog();
    void tracedPictureKeepsItsSize();
    void insertedPictureKeepsItsSize_data();
    void insertedPictureKeepsItsSize();
};

void tst_MainFramePictures::imageActionInsertsTheChosenPicture()
{
    Window w;
    const int before = w.rootChildren();
    w.trigger(CMainFrame::ActImage); // cancelled
    QCOMPARE(w.rootChildren(), before);
    w.prompt.fileNames.enqueue(w.photo());
    w.trigger(CMainFrame::ActImage);
    QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::OpenFile), 2);
    QCOMPARE(w.prompt.messages.last().title, QStringLiteral("Open File..."));
    QTRY_COMPARE(w.rootChildren(), before + 1);
    CSVGElement *root = w.frame->currentView()->document().getRootElement();
    QCOMPARE(root->child(unsigned(before))->tagName(), QStringLiteral("image"));
}

void tst_MainFramePictures::printImageWritesTheCutoutsIntoTheChosenFolder()
{
    Window w;
    w.prompt.fileNames.enqueue(w.photo());
    w.trigger(CMainFrame::ActImage); // the new picture is selected
    QTRY_VERIFY(!ZorbixTest::canvasIsBusy(*w.frame->currentView()));
    QTemporaryDir out;

    w.trigger(CMainFrame::ActPrintImage); // no folder chosen
    QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Folder), 1);
    QVERIFY(QDir(out.path()).isEmpty());

    w.prompt.fileNames.enqueue(out.path());
    w.trigger(CMainFrame::ActPrintImage);
    const QStringList written = QDir(out.path()).entryList(QDir::Files);
    QCOMPARE(written.size(), 1);
    QVERIFY(written.first().endsWith(QLatin1String(".png")));
}

void tst_MainFramePictures::tracingActions_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("mode");
    QTest::newRow("3D Imaging System") << int(CMainFrame::Act3DImaging) << 0;
    QTest::newRow("Vector Engine") << int(CMainFrame::ActVectorEngine) << 1;
}

void tst_MainFramePictures::tracingActions()
{
    QFETCH(int, action);
    QFETCH(int, mode);

    Window w;
    w.trigger(CMainFrame::Action(action)); // no file chosen: no dialog
    QVERIFY(w.tracing.modes.isEmpty());
    w.prompt.fileLists.enqueue({ w.photo() });
    w.trigger(CMainFrame::Action(action));
    QCOMPARE(w.tracing.modes, QList<int> { mode });
    QCOMPARE(w.prompt.messages.last().title, QStringLiteral("Open File..."));
}

void tst_MainFramePictures::nestingActionChecksTheSelection()
{
    Window w;
    w.trigger(CMainFrame::ActSupperNesting);
    QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Warning), 1);
    QCOMPARE(w.prompt.messages.last().text, QStringLiteral("No selected pieces!"));
}

void tst_MainFramePictures::launcherOpensTheNestingDialogs()
{
    ScriptedPrompt prompt;
    auto document = ZorbixTest::loadSvg(QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"1000mm\" "
        "viewBox=\"0 0 1000 1000\"><rect x=\"0\" y=\"0\" width=\"100\" height=\"100\"/></svg>"));
    MainFrameDialogLauncher launcher;
    QWidget parent;

    ModalProbe local;
    local.arm();
    QCOMPARE(launcher.execLocalPlacement(*document, &parent), int(QDialog::Rejected));
    QCOMPARE(local.kind, QStringLiteral("local"));

    ModalProbe online;
    online.arm();
    QCOMPARE(launcher.runOnlineNesting(*document, QStringLiteral("Door"), &parent),
             int(QDialog::Rejected));
    QCOMPARE(online.kind, QStringLiteral("online"));
    QCOMPARE(online.designName, QStringLiteral("Door"));
}

void tst_MainFramePictures::launcherOpensTheTracingDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted: the outlines, none traced yet") << true;
    QTest::newRow("cancelled: nothing") << false;
}

void tst_MainFramePictures::launcherOpensTheTracingDialog()
{
    QFETCH(bool, accept);

    ScriptedPrompt prompt;
    QTemporaryDir folder;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QString file = folder.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(picture.save(file));
    MainFrameDialogLauncher launcher;
    QWidget parent;

    ModalProbe probe;
    probe.accept = accept;
    probe.arm();
    const std::optional<QList<Corvane::Polygon>> outlines
        = launcher.runTracingDialog(1, file, &parent);
    QCOMPARE(probe.kind, QStringLiteral("tracing"));
    QCOMPARE(outlines.has_value(), accept);
    if (outlines)
        QVERIFY(outlines->isEmpty());
}

void tst_MainFramePictures::tracedPictureKeepsItsSize()
{
    // A ring 50.8 mm across (300 pixels) in a 150-dpi picture, through the
    // whole road: the canvas, the tracing dialog and back. The screen's
    // resolution (the test also runs at another one) has no say in what is cut.
    ScriptedPrompt prompt;
    QTemporaryDir folder;
    QImage picture(400, 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath ring;
        ring.addEllipse(QPointF(200, 200), 150, 150);
        ring.addEllipse(QPointF(200, 200), 100, 100);
        painter.fillPath(ring, Qt::black);
    }
    picture.setDotsPerMeterX(5906);
    picture.setDotsPerMeterY(5906);
    const QString file = folder.filePath(QStringLiteral("ring.png"));
    QVERIFY(picture.save(file));

    CMainFrame frame;
    CSVGElement *root = frame.currentView()->document().getRootElement();
    const int before = root->childCount();
    // Once the dialog stands: trace without background removal and accept.
    // The picture is read once on the whole road: gone once the dialog has
    // it, it is not missed.
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&operatorHand, &file] {
        auto *dialog = qobject_cast<ImagePerspectiveDialog *>(QApplication::activeModalWidget());
        auto *start = dialog ? dialog->findChild<QToolButton *>(QStringLiteral("buttonStart"))
                             : nullptr;
        if (!start || !start->isEnabled())
            return;
        operatorHand.stop();
        QFile::remove(file);
        dialog->findChild<QCheckBox *>(QStringLiteral("cbRemoveBG"))->setChecked(false);
        start->click();
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    operatorHand.start(10);
    prompt.fileLists.enqueue({ file });
    frame.action(CMainFrame::ActVectorEngine)->trigger();

    QCOMPARE(int(root->childCount()), before + 1);
    CSVGElement *ring = root->child(unsigned(before));
    QCOMPARE(ring->childCount(), 1); // the hole
    const QRectF box = CSVGElementShape::fromElement(ring)->bounds().toQRectF();
    QVERIFY2(std::fabs(box.width() - 50.8) < 0.3 && std::fabs(box.height() - 50.8) < 0.3,
             qPrintable(QStringLiteral("%1 x %2 mm at %3 dpi")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(QGuiApplication::primaryScreen()->logicalDotsPerInchX())));
}

void tst_MainFramePictures::insertedPictureKeepsItsSize_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QSizeF>("millimetres");
    // No stated resolution: 96 dpi, whatever the screen (the test also runs
    // at another screen resolution).
    QTest::newRow("PNG without a resolution")
        << "png-bare" << QSize(1000, 500) << QSizeF(264.550265, 132.275132);
    QTest::newRow("JPEG at 150 dpi") << "jpg" << QSize(300, 150) << QSizeF(50.795801, 25.397900);
    // Upright, as the camera's orientation says.
    QTest::newRow("phone photo on its side")
        << "phone" << QSize(40, 30) << QSizeF(5.079580, 6.772774);
}

void tst_MainFramePictures::insertedPictureKeepsItsSize()
{
    QFETCH(QString, kind);
    QFETCH(QSize, pixels);
    QFETCH(QSizeF, millimetres);
    Window w;
    const QString path
        = w.files.filePath(kind == QLatin1String("png-bare") ? QStringLiteral("picture.png")
                                                             : QStringLiteral("picture.jpg"));
    QImage picture(pixels, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    picture.setDotsPerMeterX(5906);
    picture.setDotsPerMeterY(5906);
    if (kind == QLatin1String("png-bare"))
        QVERIFY(ZorbixTest::writePngWithoutResolution(picture, path));
    else if (kind == QLatin1String("phone"))
        QVERIFY(ZorbixTest::writeSidewaysPhoto(path));
    else
        QVERIFY(picture.save(path, "JPG"));

    const int before = w.rootChildren();
    w.prompt.fileNames.enqueue(path);
    w.trigger(CMainFrame::ActImage);
    QTRY_COMPARE(w.rootChildren(), before + 1);
    CSVGElement *image
        = w.frame->currentView()->document().getRootElement()->child(unsigned(before));
    const QSizeF size(image->getAttribute(QStringLiteral("width")).toDouble(),
                      image->getAttribute(QStringLiteral("height")).toDouble());
    QVERIFY2(std::fabs(size.width() - millimetres.width()) < 1e-5
                 && std::fabs(size.height() - millimetres.height()) < 1e-5,
             qPrintable(QStringLiteral("%1 x %2 mm at %3 dpi")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(QGuiApplication::primaryScreen()->logicalDotsPerInchX())));
}

ZORBIX_APP_TEST_MAIN(tst_MainFramePictures)
#include "tst_mainframepictures.moc"
