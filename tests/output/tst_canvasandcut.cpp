// What the canvas shows is what is cut: for every design of the test
// fixtures and of the fuzz corpus, the closed outlines the canvas draws
// (within the painter's clip where it clips) and the closed outlines of the
// job the cut dialog makes are as many, and each has a partner whose box lies
// within 0.05 mm.

#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "output/abstractplotter.h"
#include "output/devicelistsource.h"
#include "output/dlgplot.h"
#include "support/cutoutlines.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QPushButton>

namespace {

class NoDevices : public DeviceListSource
{
public:
    QJsonObject fetch() override { return {}; }
};

class KeepingPlotter : public AbstractPlotter
{
public:
    explicit KeepingPlotter(JobPtr job)
        : AbstractPlotter(std::move(job))
    {
    }
    bool close() override { return true; }
    bool open() override { return true; }
    qint64 write(const JobPiece &piece) override { return piece.size(); }
    bool flush() override { return true; }
};

// Designs whose canvas and cut differ on purpose, with the reason.
const QMap<QString, QString> &deliberateDifferences()
{
    static const QMap<QString, QString> reasons {
        { QStringLiteral("text.svg"),
          QStringLiteral("its second text, anchored in its middle at x 10, reaches left of the "
                         "page: the overlap check refuses a cut with a piece across the page "
                         "edge and says so, and nothing is cut") },
    };
    return reasons;
}

QStringList designFolders()
{
    return { QStringLiteral(ZORBIX_FUZZ_CORPUS), QStringLiteral(ZORBIX_DESIGN_FIXTURES),
             QStringLiteral(ZORBIX_STANDIN_FIXTURES) };
}

// Further folders of designs, searched with their subfolders, from
// ZORBIX_CANVAS_CUT_FOLDERS (separated by ':'): public collections a run by
// hand compares as well.
QFileInfoList extraDesigns()
{
    QFileInfoList files;
    const QString folders = qEnvironmentVariable("ZORBIX_CANVAS_CUT_FOLDERS");
    for (const QString &folder : folders.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        QDirIterator found(folder, { QStringLiteral("*.svg") }, QDir::Files,
                           QDirIterator::Subdirectories);
        while (found.hasNext()) {
            found.next();
            files.append(found.fileInfo());
        }
    }
    return files;
}

} // namespace

class tst_CanvasAndCut : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }
    void outlinesAgree_data();
    void outlinesAgree();
};

void tst_CanvasAndCut::outlinesAgree_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason"); // empty: canvas and cut must agree
    for (const QString &folder : designFolders()) {
        const QFileInfoList files
            = QDir(folder).entryInfoList({ QStringLiteral("*.svg") }, QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), qPrintable(folder));
        for (const QFileInfo &file : files) {
            QTest::newRow(qPrintable(file.fileName()))
                << file.filePath() << deliberateDifferences().value(file.fileName());
        }
    }
    for (const QFileInfo &file : extraDesigns())
        QTest::newRow(qPrintable(file.filePath())) << file.filePath() << QString();
}

void tst_CanvasAndCut::outlinesAgree()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);

    CSVGConfig::setUnit(0);
    ZorbixTest::ScriptedPrompt prompt;
    CSVGDocument design;
    QVERIFY(design.loadFile(path));
    // The page the view gives every design it shows: the canvas setting's,
    // whatever size the file states.
    const QRectF page(QPointF(0, 0), CSVGConfig::canvasSize());
    design.setCanvasRect(page);
    // Only what lies on the page is cut; the same is taken from the canvas.
    const QVector<QRectF> canvas = ZorbixTest::closedOutlinesOnCanvas(design, page);

    DlgPlot dialog(&design, QStringLiteral("design"), nullptr, std::make_unique<NoDevices>());
    auto *devices = dialog.findChild<QComboBox *>(QStringLiteral("comboBox_serialPort"));
    devices->clear();
    // No overcut: a closed outline then ends where it started.
    devices->addItem(QStringLiteral("Model"),
                     QJsonObject { { QStringLiteral("id"), 7 }, { QStringLiteral("overcut"), 0 } });
    devices->setCurrentIndex(0);
    dialog.handle_serialPortChanged(0);
    QByteArray job;
    dialog.setPlotterFactory(
        [&job](const QJsonObject &, const JobPtr &made, double, double, double, QObject *) {
            job = made->readAll();
            return std::unique_ptr<AbstractPlotter>(std::make_unique<KeepingPlotter>(made));
        });
    prompt.confirmations << true;
    dialog.findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    // The road runs on the dialog's own thread until the back-end writes.
    QVERIFY(QTest::qWaitFor([&dialog] { return !dialog.isPlotRunning(); }, 20000));

    const QVector<QRectF> cut = ZorbixTest::closedOutlinesOfJob(job, page.height());
    QString difference = ZorbixTest::outlineDifference(canvas, cut, 0.05);
    // A cut refused says why: that is what tells a refusal from a fault.
    if (!difference.isEmpty() && job.isEmpty()) {
        for (const ZorbixTest::ScriptedPrompt::Message &told : qAsConst(prompt.messages))
            difference += QStringLiteral("; told: ") + told.text;
    }
    if (reason.isEmpty()) {
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    } else {
        QVERIFY2(!difference.isEmpty(), "canvas and cut agree now: drop the reason");
        qInfo().noquote() << "differs on purpose:" << reason;
    }
}

ZORBIX_TEST_MAIN(tst_CanvasAndCut)
#include "tst_canvasandcut.moc"
