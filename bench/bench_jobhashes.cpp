// The jobs the cut dialog hands its back-end, as SHA-1 hashes, for a set of
// designs and cutting choices: a check that a change to the cutting road keeps
// every job byte for byte. Run it before and after a change on the same base
// and compare the two lists (diff). The road is the dialog's own: the dialog
// is opened on the design, the choices are made in its fields, Plot is
// pressed, the question before the cut is answered, and the job its back-end
// would send is kept instead of being sent. Plot is pressed twice once the
// area is summed: both runs cut from the cut made as the dialog opened, and
// the two jobs must be the same.
//
// Usage: bench_jobhashes [--keep FOLDER]   (FOLDER receives every job as a file)

#include "answeringprompt.h"
#include "document/svgdocument.h"
#include "output/abstractplotter.h"
#include "output/devicelistsource.h"
#include "output/dlgplot.h"
#include "plotroadstandins.h"
#include "realisticdesign.h"
#include "runfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextStream>

#include <functional>
#include <memory>

namespace {

struct Road
{
    QString name;
    QJsonObject record;
    std::function<void(DlgPlot &)> choose;
};

template<class T> T *field(DlgPlot &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

void frames(DlgPlot &dialog, double length, double overlap)
{
    field<QGroupBox>(dialog, "gb_segmented")->setChecked(true);
    field<QDoubleSpinBox>(dialog, "doubleSpinBox_frame")->setValue(length);
    field<QDoubleSpinBox>(dialog, "doubleSpinBox_overlap")->setValue(overlap);
}

QJsonObject model(int id, int section, const QJsonObject &extra = {})
{
    QJsonObject record { { QStringLiteral("id"), id },
                         { QStringLiteral("name"), QStringLiteral("Model") },
                         { QStringLiteral("type"), 10000 },
                         { QStringLiteral("section"), section } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

QList<Road> roads()
{
    const QJsonObject knife { { QStringLiteral("offsetcorrect"), QStringLiteral("0.25") } };
    const QJsonObject knifePrecut { { QStringLiteral("offsetcorrect"), QStringLiteral("0.25") },
                                    { QStringLiteral("overcut"), QStringLiteral("1") },
                                    { QStringLiteral("isprecut"), QStringLiteral("1") } };
    return {
        { QStringLiteral("whole"), model(7, 0), {} },
        { QStringLiteral("knife 0.25"), model(7, 0, knife), {} },
        { QStringLiteral("knife 0.25, precut, end 1 cm"), model(7, 0, knifePrecut),
          [](DlgPlot &d) { field<QComboBox>(d, "comboBox_2")->setCurrentIndex(1); } },
        { QStringLiteral("dialect 14"), model(14, 0), {} },
        { QStringLiteral("dialect 46 whole"), model(46, 0), {} },
        { QStringLiteral("frames 300 whole file"), model(7, 0, knife),
          [](DlgPlot &d) { frames(d, 300, 2.5); } },
        { QStringLiteral("strips 300, cut-off marks"), model(7, 2, knife),
          [](DlgPlot &d) {
              frames(d, 300, 2.5);
              field<QComboBox>(d, "comboBox_2")->setCurrentIndex(2);
          } },
        { QStringLiteral("strips 200 dialect 40, strips 1-2"), model(40, 2),
          [](DlgPlot &d) {
              frames(d, 200, 1.0);
              field<QGroupBox>(d, "gb_split_cutting")->setChecked(true);
              field<QSpinBox>(d, "start_segmentation")->setValue(1);
              field<QSpinBox>(d, "end_segmentation")->setValue(2);
          } },
        { QStringLiteral("strips 250 dialect 46"), model(46, 2),
          [](DlgPlot &d) { frames(d, 250, 0.0); } },
        { QStringLiteral("strips 250 dialect 35"), model(35, 2),
          [](DlgPlot &d) { frames(d, 250, 0.0); } },
        { QStringLiteral("window cutting, knife 0.25"), model(7, 0, knife),
          [](DlgPlot &d) {
              field<QCheckBox>(d, "checkWindow")->setChecked(true);
              field<QDoubleSpinBox>(d, "doubleSpinBox_dash")->setValue(20);
              field<QDoubleSpinBox>(d, "doubleSpinBox_gap")->setValue(0.2);
          } },
    };
}

// Shapes of every kind the reader knows, in groups with transforms, well apart.
QByteArray mixedDesign()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
           " width=\"1600mm\" height=\"900mm\" viewBox=\"0 0 1600 900\">"
           "<defs><path id=\"star\" d=\"M0 -20 L6 -6 L20 -6 L9 3 L13 18 L0 9 L-13 18 L-9 3 "
           "L-20 -6 L-6 -6 Z\"/></defs>"
           "<g id=\"layer\" transform=\"translate(5 7)\">"
           "<rect x=\"10\" y=\"10\" width=\"120\" height=\"60\" rx=\"8\"/>"
           "<circle cx=\"260\" cy=\"60\" r=\"45\"/>"
           "<ellipse cx=\"450\" cy=\"60\" rx=\"70\" ry=\"30\" transform=\"rotate(20 450 60)\"/>"
           "<polygon points=\"650,20 720,40 700,110 630,90\"/>"
           "<polyline points=\"800,20 840,90 880,20 920,90\"/>"
           "<line x1=\"1000\" y1=\"20\" x2=\"1160\" y2=\"110\"/>"
           "<path d=\"M20 300 Q80 220 140 300 T260 300 A40 30 15 0 1 300 360 "
           "L300 420 H20 Z M60 340 L100 340 L100 380 L60 380 Z\"/>"
           "<g transform=\"matrix(0.8 0.3 -0.3 0.8 520 280)\">"
           "<path d=\"m0 0 c30 -40 90 -40 120 0 s60 80 0 100 l-120 0 z\"/>"
           "<g transform=\"scale(0.5)\"><rect x=\"20\" y=\"60\" width=\"100\" height=\"80\"/></g>"
           "</g>"
           "<use xlink:href=\"#star\" x=\"1000\" y=\"350\"/>"
           "<path d=\"M1100 600 C1150 550 1250 550 1300 600 S1350 750 1200 760 Z\" "
           "transform=\"skewX(10)\"/>"
           "</g></svg>\n";
}

// Letters in runs, nested runs and along a path, and identical copies stacked
// on each other: the text and region roads.
QByteArray lettersDesign()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
           " width=\"1600mm\" height=\"900mm\" viewBox=\"0 0 1600 900\">"
           "<defs><path id=\"arc\" d=\"M100 700 Q500 450 900 700\"/>"
           "<rect id=\"tile\" x=\"1200\" y=\"100\" width=\"80\" height=\"50\"/></defs>"
           "<text x=\"40\" y=\"120\" font-size=\"60\">Film<tspan font-weight=\"bold\">Cut"
           "<tspan font-size=\"90\">ter</tspan>s</tspan> ok</text>"
           "<text x=\"40\" y=\"300\" font-size=\"40\" text-anchor=\"start\">AAA"
           "<tspan x=\"40\" dy=\"50\">AAA</tspan><tspan x=\"40\" dy=\"50\">aaa</tspan></text>"
           "<text font-size=\"50\"><textPath xlink:href=\"#arc\">along the arc</textPath></text>"
           "<use xlink:href=\"#tile\"/><use xlink:href=\"#tile\"/><use xlink:href=\"#tile\"/>"
           "<rect x=\"1200\" y=\"300\" width=\"200\" height=\"200\"/>"
           "<rect x=\"1250\" y=\"350\" width=\"40\" height=\"40\"/>"
           "<rect x=\"1250\" y=\"350\" width=\"40\" height=\"40\"/>"
           "<polyline points=\"1000,800 1040.123456,760.5 1080,800,1120 760\n1160,800\"/>"
           "</svg>\n";
}

struct Design
{
    QString name;
    QByteArray svg;
};

QList<Design> designs()
{
    // A tall page: the film's y is turned about a height of more than a kilometre.
    QByteArray tall = RealisticDesign::generate(300);
    tall.replace("height=\"1520mm\"", "height=\"1607173.25mm\"");
    tall.replace(" 1520\">", " 1607173.25\">");
    return { { QStringLiteral("realistic 400"), RealisticDesign::generate(400) },
             { QStringLiteral("realistic 2000"), RealisticDesign::generate(2000, 7) },
             { QStringLiteral("realistic 400 filled"),
               RealisticDesign::generate(400, 11, RealisticDesign::Fill::Gradient) },
             { QStringLiteral("mixed shapes"), mixedDesign() },
             { QStringLiteral("letters and copies"), lettersDesign() },
             { QStringLiteral("page 1.6 km high"), tall } };
}

} // namespace

// The dialog's own log lines would bury the hashes.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        QTextStream(stderr) << message << '\n';
}

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quiet);
    // Default settings only; plot files go to a folder of the probe's own.
    RunFolder work;
    work.withTemporaryFiles();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZORBIX"));
    QCoreApplication::setApplicationName(QStringLiteral("ZORBIX"));
    QSettings::setDefaultFormat(QSettings::IniFormat);

    QString keep;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--keep"));
    if (at > 0 && at + 1 < args.size()) {
        keep = args.at(at + 1);
        QDir().mkpath(keep);
    }

    AnsweringPrompt prompt;
    const UserPrompt::Override answering(prompt);
    QTextStream out(stdout);
    int failures = 0;
    for (const Design &design : designs()) {
        const QString path = work.filePath(QStringLiteral("design.svg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(design.svg) != design.svg.size())
            return 1;
        file.close();
        for (const Road &road : roads()) {
            QSettings().clear();
            CSVGDocument document;
            if (!document.loadFile(path))
                return 1;
            document.setCanvasRect(
                QRectF(0, 0, document.documentWidth(), document.documentHeight()));
            DlgPlot dialog(&document, design.name, nullptr, std::make_unique<NoDeviceList>());
            // The choices are made once the dialog has its drawing (which
            // sets the strip range) and its area; a design the dialog refuses
            // never gets there.
            QElapsedTimer waited;
            waited.start();
            while (!dialog.isAreaSummed() && waited.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            auto *devices = field<QComboBox>(dialog, "comboBox_serialPort");
            devices->clear();
            devices->addItem(QStringLiteral("Model"), road.record);
            devices->setCurrentIndex(0);
            dialog.handle_serialPortChanged(0);
            if (road.choose)
                road.choose(dialog);
            QByteArray job;
            dialog.setPlotterFactory([&job](const QJsonObject &, const JobPtr &made, double, double,
                                            double, QObject *) {
                job = made->readAll();
                return std::unique_ptr<AbstractPlotter>(std::make_unique<AcceptingPlotter>(made));
            });
            prompt.messages.clear();
            const auto plot = [&] {
                job.clear();
                field<QPushButton>(dialog, "okButton")->click();
                // The road runs on the dialog's own thread until the back-end writes.
                while (dialog.isPlotRunning())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                return job;
            };
            const QByteArray fromDrawing = plot();
            plot();
            if (job != fromDrawing) {
                ++failures;
                out << design.name << " | " << road.name
                    << " | the job from the dialog's drawing differs from the one read from"
                       " its text\n";
            }
            const QString line
                = QStringLiteral("%1 | %2 | %3 bytes | %4")
                      .arg(design.name, road.name)
                      .arg(job.size())
                      .arg(QString::fromLatin1(
                          QCryptographicHash::hash(job, QCryptographicHash::Sha1).toHex()));
            out << line;
            if (job.isEmpty()) {
                ++failures;
                out << " | " << prompt.messages.join(QLatin1String("; "));
            }
            out << '\n';
            out.flush();
            if (!keep.isEmpty()) {
                QFile kept(QDir(keep).filePath(QString(design.name + " - " + road.name + ".plt")
                                                   .replace(QLatin1Char(','), QLatin1Char('_'))));
                if (kept.open(QIODevice::WriteOnly))
                    kept.write(job);
            }
        }
    }
    return failures == 0 ? 0 : 2;
}
