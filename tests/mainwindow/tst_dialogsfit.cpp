// Every dialog the operator can open fits a 1920 x 1080 screen at a device
// pixel ratio of 2 (a laptop at 200 %: 960 x 540 logical pixels) with room
// for a title bar and a task bar, in each language the program ships, and
// shows every text of its controls whole there.
#include "canvas/svgview.h"
#include "dialogs/aboutdialog.h"
#include "dialogs/canvasdialog.h"
#include "dialogs/gradientdialog.h"
#include "dialogs/openmyshare.h"
#include "dialogs/patterndialog.h"
#include "dialogs/phototracedialog.h"
#include "dialogs/savefile.h"
#include "dialogs/sizeexpanddialog.h"
#include "dialogs/sizemodifydialog.h"
#include "dialogs/textdialog.h"
#include "mainwindow/mainframe.h"
#include "nesting/onlinenesterdialog.h"
#include "nesting/vavozarazdialog.h"
#include "nesting/vedavurazadialog.h"
#include "output/devicelistsource.h"
#include "output/dialogprogress.h"
#include "output/dlgplot.h"
#include "services/trans.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// What a dialog's window may take of the 960 x 540 logical pixels: its
// title bar and its border left over.
const QSize kRoom(960 - 2 * 8, 540 - 32 - 8);

class NoDevices : public DeviceListSource
{
public:
    QJsonObject fetch() override { return {}; }
};

// What a dialog needs to be made: a window with a canvas, its design, a photo.
struct Surroundings
{
    ZorbixTest::ScriptedPrompt prompt;
    CMainFrame frame;
    std::unique_ptr<CSVGDocument> design = ZorbixTest::loadSvg(QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"1000mm\">"
        "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\"/></svg>"));
    QTemporaryDir folder;

    QString photo()
    {
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(Qt::darkGray);
        const QString path = folder.filePath(QStringLiteral("photo.png"));
        picture.save(path);
        return path;
    }
};

using DialogFactory = std::function<std::unique_ptr<QWidget>(Surroundings &)>;

std::unique_ptr<QWidget> tracingDialog(Surroundings &around, int mode)
{
    auto dialog = std::make_unique<ImagePerspectiveDialog>(mode);
    // While the picture is read the dialog shows its progress row too.
    dialog->setImageFile(around.photo());
    return dialog;
}

} // namespace

Q_DECLARE_METATYPE(DialogFactory)

class tst_DialogsFit : public QObject
{
    Q_OBJECT
private slots:
    void fitsAtTwiceThePixels_data();
    void fitsAtTwiceThePixels();
};

void tst_DialogsFit::fitsAtTwiceThePixels_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<DialogFactory>("make");
    const QList<QPair<const char *, DialogFactory>> dialogs {
        { "tracing, image contour", [](Surroundings &a) { return tracingDialog(a, 0); } },
        { "tracing, vector engine", [](Surroundings &a) { return tracingDialog(a, 1); } },
        { "canvas", [](Surroundings &) { return std::make_unique<DlgCanvas>(); } },
        { "about", [](Surroundings &) { return std::make_unique<CDlgAbout>(); } },
        { "gradient", [](Surroundings &) { return std::make_unique<CDlgGradient>(); } },
        { "pattern", [](Surroundings &) { return std::make_unique<CDlgPattern>(); } },
        { "offset", [](Surroundings &) { return std::make_unique<DlgSizeExpand>(true); } },
        { "resize",
          [](Surroundings &) { return std::make_unique<DlgSizeModify>(QSizeF(120, 80)); } },
        { "text",
          [](Surroundings &a) {
              return std::make_unique<DlgText>(a.frame.currentView(), QPointF(10, 10));
          } },
        { "cloud save", [](Surroundings &) { return std::make_unique<SaveFile>(); } },
        { "share code", [](Surroundings &) { return std::make_unique<OpenMyshare>(); } },
        { "cut",
          [](Surroundings &a) {
              return std::make_unique<DlgPlot>(a.design.get(), QStringLiteral("design"), nullptr,
                                               std::make_unique<NoDevices>());
          } },
        { "cut progress", [](Surroundings &) { return std::make_unique<DialogProgress>(); } },
        { "online nesting",
          [](Surroundings &a) { return std::make_unique<VedaVurazaDialog>(a.design.get()); } },
        { "nesting jobs", [](Surroundings &) { return std::make_unique<OnlineNesterDialog>(); } },
        { "local placement",
          [](Surroundings &a) {
              return std::make_unique<Orvix::Placement::VavoZarazDialog>(a.design.get());
          } },
    };
    for (const QString &language : { QStringLiteral("English"), QStringLiteral("简体中文") })
        for (const auto &dialog : dialogs)
            QTest::addRow("%s, %s", dialog.first, qPrintable(language))
                << language << dialog.second;
}

void tst_DialogsFit::fitsAtTwiceThePixels()
{
    QFETCH(QString, language);
    QFETCH(DialogFactory, make);
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    Trans trans;
    trans.loadFolder(QStringLiteral(ZORBIX_PROGRAM_TRANSLATIONS));
    QVERIFY2(trans.languages().contains(language), "no shipped language files");
    trans.setCurrentLang(language);
    QCoreApplication::installTranslator(&trans);
    Surroundings around;
    const std::unique_ptr<QWidget> dialog = make(around);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->devicePixelRatioF(), 2.0);

    const QSize least = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
    QVERIFY2(
        least.width() <= kRoom.width() && least.height() <= kRoom.height(),
        qPrintable(
            QStringLiteral("needs at least %1 x %2 px").arg(least.width()).arg(least.height())));
    QVERIFY2(dialog->width() <= kRoom.width() && dialog->height() <= kRoom.height(),
             qPrintable(
                 QStringLiteral("opens at %1 x %2 px").arg(dialog->width()).arg(dialog->height())));

    // At the size of the room every control shows its whole text, and a
    // slider can still be moved by hand.
    dialog->resize(kRoom);
    QTRY_COMPARE(dialog->size(), kRoom);
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(dialog.get()) || button->text().isEmpty())
            continue;
        // A box's mark and its text; a button's text within its frame.
        const bool box
            = qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button);
        const int needed = box ? button->sizeHint().width()
                               : button->fontMetrics().horizontalAdvance(button->text()) + 4;
        QVERIFY2(button->width() >= needed,
                 qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3")
                                .arg(button->text())
                                .arg(needed)
                                .arg(button->width())));
    }
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(dialog.get()) || label->text().isEmpty() || label->wordWrap())
            continue;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(label->contentsRect().width() >= needed,
                 qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3")
                                .arg(label->text())
                                .arg(needed)
                                .arg(label->contentsRect().width())));
    }
    for (const QSlider *slider : dialog->findChildren<QSlider *>()) {
        if (slider->isVisibleTo(dialog.get()))
            QVERIFY2(std::max(slider->width(), slider->height()) >= 80,
                     qPrintable(QStringLiteral("%1 is %2 px long")
                                    .arg(slider->objectName())
                                    .arg(std::max(slider->width(), slider->height()))));
    }
    dialog->close();
    QCoreApplication::removeTranslator(&trans);
}

int main(int argc, char *argv[])
{
    // A 1920 x 1080 screen at 200 %.
    qputenv("QT_SCALE_FACTOR", "2");
    ZorbixTest::IsolatedEnvironment environment;
    ZorbixTest::isolateServiceConfig(environment);
    SVGApplication app(argc, argv);
    environment.initApplication();
    tst_DialogsFit tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_dialogsfit.moc"
