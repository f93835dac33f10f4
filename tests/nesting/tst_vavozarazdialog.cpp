#include "common/placement/placementautomatic.h"
#include "document/svgdocument.h"
#include "model/svgelementshape.h"
#include "nesting/documentplacement.h"
#include "nesting/vavozarazdialog.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include <clipper.hpp>

#include <stdexcept>

using namespace Orvix::Placement;
using ZorbixTest::ScriptedPrompt;

namespace {

// What the scripted engine reports; the test changes it between polls.
struct Script
{
    bool startResult = true;
    bool throwOnStart = false;
    PlacementInfo info;
    e_PlacementType type = Undefined; // Undefined: the configured type
    double offsetX = 0; // every piece i is placed at (offsetX + 100 i, 0), unturned
    int stopCalls = 0;
    std::vector<int> ids;
    QThread *startThread = nullptr;
};

class ScriptedEngine : public PlacementEngine
{
public:
    explicit ScriptedEngine(std::shared_ptr<Script> script)
        : m_script(std::move(script))
    {
    }
    bool start(const PlacementJob &job) override
    {
        m_script->startThread = QThread::currentThread();
        if (m_script->throwOnStart)
            throw std::runtime_error("scripted failure");
        m_script->ids.clear();
        for (const PieceToPlace &piece : job.pieces)
            m_script->ids.push_back(piece.id);
        return m_script->startResult;
    }
    PlacementInfo info() const override { return m_script->info; }
    std::map<int, Matrix4x4> placement() const override
    {
        std::map<int, Matrix4x4> out;
        for (size_t i = 0; i < m_script->ids.size(); ++i)
            out[m_script->ids[i]] = Matrix4x4::planar(0, m_script->offsetX + 100.0 * i, 0);
        return out;
    }
    bool isSearching() const override { return !m_stopped; }
    // Stopping a stopped search does nothing, as with the built-in engine.
    void stop(const std::function<void()> &pump) override
    {
        if (m_stopped)
            return;
        m_stopped = true;
        ++m_script->stopCalls;
        pump();
    }
    e_PlacementType placementType(e_PlacementType configured) const override
    {
        return m_script->type == Undefined ? configured : m_script->type;
    }

private:
    std::shared_ptr<Script> m_script;
    bool m_stopped = false;
};

// The dialog with a run clock the test sets.
class ClockedDialog : public VavoZarazDialog
{
public:
    using VavoZarazDialog::VavoZarazDialog;
    qint64 elapsedMs = 0;

protected:
    qint64 runElapsedMs() const override { return elapsedMs; }
};

QString svg(const QString &body)
{
    return QStringLiteral("<svg width=\"3000mm\" height=\"1500mm\">") + body
        + QStringLiteral("</svg>");
}

const QString kTwoPieces
    = svg(QStringLiteral("<rect id=\"a\" x=\"10\" y=\"10\" width=\"20\" height=\"10\"/>"
                         "<rect id=\"b\" x=\"50\" y=\"10\" width=\"5\" height=\"5\"/>"));

template<typename T> T *widget(QWidget &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

QString text(QWidget &dialog, const char *label)
{
    return widget<QLabel>(dialog, label)->text();
}

double leftOf(CSVGDocument &document, const char *id)
{
    return CSVGElementShape::fromElement(document.getElementById(QLatin1String(id)))->bounds().x;
}

// Start, and the wait until the pieces are handed over off the window's thread.
bool start(VavoZarazDialog &dialog, bool click = false)
{
    if (click)
        QTest::mouseClick(widget<QPushButton>(dialog, "btStart"), Qt::LeftButton);
    else
        dialog.on_btStart_clicked();
    QElapsedTimer clock;
    clock.start();
    while (dialog.isPreparing() && clock.elapsed() < 60000)
        QTest::qWait(5);
    return !dialog.isPreparing();
}

PlacementInfo validInfo(double efficiency, QList<double> sections)
{
    return PlacementInfo { efficiency, std::move(sections), true };
}

// Area shared by two closed outlines.
double overlapArea(const QPolygonF &a, const QPolygonF &b)
{
    auto toPath = [](const QPolygonF &polygon) {
        ClipperLib::Path path;
        for (const QPointF &p : polygon)
            path.emplace_back(ClipperLib::cInt(std::llround(p.x() * 10000)),
                              ClipperLib::cInt(std::llround(p.y() * 10000)));
        return path;
    };
    ClipperLib::Clipper clipper;
    clipper.AddPath(toPath(a), ClipperLib::ptSubject, true);
    clipper.AddPath(toPath(b), ClipperLib::ptClip, true);
    ClipperLib::Paths common;
    clipper.Execute(ClipperLib::ctIntersection, common, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    double area = 0;
    for (const ClipperLib::Path &path : common)
        area += std::fabs(ClipperLib::Area(path));
    return area / 1e8;
}

} // namespace

class tst_VavoZarazDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formAndSettings_data();
    void formAndSettings();
    void startFailureWarns_data();
    void startFailureWarns();
    void pollTexts_data();
    void pollTexts();
    void layoutAppliedOnlyWhenBetter();
    void layoutAfterTheTimeIsApplied_data();
    void layoutAfterTheTimeIsApplied();
    void preparedOffTheWindowsThread();
    void stopEndsRejected_data();
    void stopEndsRejected();
    void realEngineLaysOutWithoutOverlap_data();
    void realEngineLaysOutWithoutOverlap();

private:
    std::shared_ptr<Script> m_script;
};

void tst_VavoZarazDialog::init()
{
    ZorbixTest::resetSettings();
    m_script = std::make_shared<Script>();
    PlacementAutomatic::setEngineFactory(
        [script = m_script] { return std::make_unique<ScriptedEngine>(script); });
}

void tst_VavoZarazDialog::cleanup()
{
    PlacementAutomatic::setEngineFactory({});
}

void tst_VavoZarazDialog::formAndSettings_data()
{
    QTest::addColumn<QVariant>("storedRotation");
    QTest::addColumn<QString>("checkedButton"); // empty: none
    QTest::addColumn<int>("writtenRotation");
    QTest::newRow("nothing stored") << QVariant() << "rb_0" << 0;
    QTest::newRow("0") << QVariant(0) << "rb_0" << 0;
    QTest::newRow("90") << QVariant(90) << "rb_90" << 90;
    QTest::newRow("180") << QVariant(180) << "rb_180" << 180;
    QTest::newRow("another step checks none") << QVariant(45) << QString() << 0;
}

void tst_VavoZarazDialog::formAndSettings()
{
    QFETCH(QVariant, storedRotation);
    QFETCH(QString, checkedButton);
    QFETCH(int, writtenRotation);
    QSettings settings;
    if (storedRotation.isValid()) {
        settings.setValue(QStringLiteral("vavozaraz/nesting_rotation"), storedRotation);
        settings.setValue(QStringLiteral("vavozaraz/nesting_time"), 300);
        settings.setValue(QStringLiteral("vavozaraz/nesting_width"), 1200);
        settings.setValue(QStringLiteral("vavozaraz/nesting_spacing"), 1.5);
    }
    auto document = ZorbixTest::loadSvg(kTwoPieces);
    ScriptedPrompt prompt;
    VavoZarazDialog dialog(document.get());

    QCOMPARE(dialog.windowTitle(), QStringLiteral("VavoZaraz"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(dialog.windowFlags() & Qt::CustomizeWindowHint);
    QVERIFY(widget<QLabel>(dialog, "label")->isHidden());
    QCOMPARE(dialog.bestEfficiency(), 0.00001);
    const bool stored = storedRotation.isValid();
    QCOMPARE(widget<QSpinBox>(dialog, "spinBox_time")->value(), stored ? 300 : 180);
    QCOMPARE(widget<QSpinBox>(dialog, "spinBox_width")->value(), stored ? 1200 : 1500);
    QCOMPARE(widget<QDoubleSpinBox>(dialog, "doubleSpinBox_spacing")->value(), stored ? 1.5 : 0.0);
    for (const char *name : { "rb_0", "rb_90", "rb_180" })
        QCOMPARE(widget<QRadioButton>(dialog, name)->isChecked(),
                 checkedButton == QLatin1String(name));

    widget<QSpinBox>(dialog, "spinBox_time")->setValue(20);
    widget<QSpinBox>(dialog, "spinBox_width")->setValue(900);
    widget<QDoubleSpinBox>(dialog, "doubleSpinBox_spacing")->setValue(0.25);
    QVERIFY(start(dialog, true));
    QCOMPARE(prompt.messages.size(), 0);
    QCOMPARE(settings.value(QStringLiteral("vavozaraz/nesting_time")).toInt(), 20);
    QCOMPARE(settings.value(QStringLiteral("vavozaraz/nesting_width")).toInt(), 900);
    QCOMPARE(settings.value(QStringLiteral("vavozaraz/nesting_spacing")).toDouble(), 0.25);
    QCOMPARE(settings.value(QStringLiteral("vavozaraz/nesting_rotation")).toInt(), writtenRotation);
    QCOMPARE(int(m_script->ids.size()), 2);
    QVERIFY(widget<QPushButton>(dialog, "btStart")->isHidden());
}

void tst_VavoZarazDialog::startFailureWarns_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<QString>("message");
    const QString refused = QStringLiteral(
        "Failed to start automatic placement.<br/><p style = \"color:rgb(255, 0, 0); \">Please "
        "check if any piece are too large</p>");
    QTest::newRow("engine refuses") << kTwoPieces << false << refused;
    QTest::newRow("nothing to place") << svg(QString()) << false << refused;
    // The film is 900 mm wide; no turn is allowed.
    QTest::newRow("piece wider than the film")
        << svg(QStringLiteral("<rect id=\"banner\" x=\"0\" y=\"0\" width=\"50\" "
                              "height=\"1200\"/><rect x=\"0\" y=\"0\" width=\"5\" "
                              "height=\"5\"/><rect id=\"strip\" x=\"0\" y=\"0\" width=\"5\" "
                              "height=\"950.5\"/>"))
        << false
        << QStringLiteral("Failed to start automatic placement.\nThe piece \"banner\" needs "
                          "1200.0 mm across the film in every allowed turn (spacing included); "
                          "the film is 900.0 mm wide.\nThe piece \"strip\" needs 950.5 mm "
                          "across the film in every allowed turn (spacing included); the film "
                          "is 900.0 mm wide.");
    QTest::newRow("engine throws")
        << kTwoPieces << true << QStringLiteral("Failed to start automatic placement.");
}

void tst_VavoZarazDialog::startFailureWarns()
{
    QFETCH(QString, body);
    QFETCH(bool, throws);
    QFETCH(QString, message);
    m_script->startResult = false;
    m_script->throwOnStart = throws;
    auto document = ZorbixTest::loadSvg(body);
    ScriptedPrompt prompt;
    VavoZarazDialog dialog(document.get());
    widget<QSpinBox>(dialog, "spinBox_width")->setValue(900);
    dialog.show();

    QVERIFY(start(dialog, true));
    QCOMPARE(prompt.messages.size(), 1);
    QCOMPARE(prompt.messages.front().kind, ScriptedPrompt::Kind::Warning);
    QCOMPARE(prompt.messages.front().title, QStringLiteral("Warring"));
    QCOMPARE(prompt.messages.front().text, message);
    QVERIFY(dialog.isVisible());
    // Nothing runs: Start stays for another try with other settings.
    QVERIFY(!widget<QPushButton>(dialog, "btStart")->isHidden());

    dialog.processOneThing(); // no run: nothing happens
    QCOMPARE(text(dialog, "labelMessage"), QStringLiteral("Time Remaining:"));
}

void tst_VavoZarazDialog::pollTexts_data()
{
    QTest::addColumn<QList<double>>("sections");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("progressMaximum");
    QTest::newRow("1 h 0 min 30 s") << QList<double> { 3630 } << 0 << 1
                                    << QStringLiteral("Time Remaining: 1 Hr 0 Min ") << 3630;
    QTest::newRow("59 min 30 s from two sections")
        << QList<double> { 3000, 570.9 } << 999 << 1
        << QStringLiteral("Time Remaining: 59 Min 30 Sec\t\t") << 3570;
    QTest::newRow("elapsed whole seconds count")
        << QList<double> { 100 } << 40999 << 1 << QStringLiteral("Time Remaining: 1 Min 0 Sec\t\t")
        << 100;
    QTest::newRow("type 2 blanks the status line")
        << QList<double> { 100 } << 0 << 2 << QString() << 100;
}

void tst_VavoZarazDialog::pollTexts()
{
    QFETCH(QList<double>, sections);
    QFETCH(int, elapsedMs);
    QFETCH(int, type);
    QFETCH(QString, status);
    QFETCH(int, progressMaximum);
    m_script->type = e_PlacementType(type);
    auto document = ZorbixTest::loadSvg(kTwoPieces);
    ScriptedPrompt prompt;
    ClockedDialog dialog(document.get());
    QVERIFY(start(dialog));

    // Nothing shows before the first valid report.
    m_script->info = PlacementInfo { 0.4, sections, false };
    dialog.processOneThing();
    QCOMPARE(text(dialog, "labelMessage"), QStringLiteral("Time Remaining:"));

    m_script->info = validInfo(0.6252345678, sections);
    dialog.elapsedMs = elapsedMs;
    dialog.processOneThing();
    QCOMPARE(text(dialog, "labelMessage"), status);
    QCOMPARE(text(dialog, "labelMessageEff"), QStringLiteral("Achieved Efficiency: 62.5235%"));
    QCOMPARE(widget<QProgressBar>(dialog, "progressBar")->maximum(), progressMaximum);
    QCOMPARE(widget<QProgressBar>(dialog, "progressBar")->value(), elapsedMs / 1000);

    // The total is taken once per run.
    m_script->info = validInfo(0.1, { 5 });
    dialog.processOneThing();
    QCOMPARE(widget<QProgressBar>(dialog, "progressBar")->maximum(), progressMaximum);
    QCOMPARE(m_script->stopCalls, 0);
}

void tst_VavoZarazDialog::layoutAppliedOnlyWhenBetter()
{
    auto document = ZorbixTest::loadSvg(kTwoPieces);
    ScriptedPrompt prompt;
    ClockedDialog dialog(document.get());
    QVERIFY(start(dialog));

    // No efficiency yet: time only, nothing moves.
    m_script->offsetX = 500;
    m_script->info = validInfo(0, { 100 });
    dialog.processOneThing();
    QCOMPARE(text(dialog, "labelMessage"), QStringLiteral("Time Remaining: 1 Min 40 Sec\t\t"));
    QCOMPARE(text(dialog, "labelMessageEff"), QString());
    QCOMPARE(leftOf(*document, "a"), 10.0);

    m_script->info = validInfo(0.5, { 100 });
    dialog.processOneThing();
    QCOMPARE(leftOf(*document, "a"), 500.0);
    QCOMPARE(leftOf(*document, "b"), 600.0);
    QCOMPARE(dialog.bestEfficiency(), 50.0);

    m_script->offsetX = 700; // an equal efficiency is no improvement
    dialog.processOneThing();
    QCOMPARE(leftOf(*document, "a"), 500.0);

    m_script->info = validInfo(0.55, { 100 });
    dialog.processOneThing();
    QCOMPARE(leftOf(*document, "a"), 700.0);

    // A new Start keeps the best efficiency: a worse run moves nothing.
    QVERIFY(start(dialog));
    m_script->offsetX = 900;
    m_script->info = validInfo(0.52, { 100 });
    dialog.processOneThing();
    QCOMPARE(leftOf(*document, "a"), 700.0);
    QCOMPARE(dialog.bestEfficiency(), 55.0);
}

void tst_VavoZarazDialog::layoutAfterTheTimeIsApplied_data()
{
    QTest::addColumn<QList<double>>("sections");
    QTest::addColumn<int>("elapsedMs"); // when the first layout is reported
    QTest::newRow("first layout after the time") << QList<double> { 10 } << 12000;
    QTest::newRow("no time at all") << QList<double> { 0, 0 } << 0;
}

// The first layout comes when the time is already up: the dialog stops, and the pieces go
// where that layout puts them.
void tst_VavoZarazDialog::layoutAfterTheTimeIsApplied()
{
    QFETCH(QList<double>, sections);
    QFETCH(int, elapsedMs);
    auto document = ZorbixTest::loadSvg(kTwoPieces);
    ScriptedPrompt prompt;
    ClockedDialog dialog(document.get());
    dialog.show();
    dialog.setResult(QDialog::Accepted);
    QVERIFY(start(dialog));

    m_script->info = PlacementInfo { 0.5, sections, false };
    dialog.processOneThing();
    QVERIFY(dialog.isVisible());

    m_script->offsetX = 400;
    m_script->info = validInfo(0.5, sections);
    dialog.elapsedMs = elapsedMs;
    dialog.processOneThing();
    QCOMPARE(m_script->stopCalls, 1);
    QCOMPARE(text(dialog, "labelMessage"), QStringLiteral("Stopping DudiZirede..."));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(leftOf(*document, "a"), 400.0);
    QCOMPARE(leftOf(*document, "b"), 500.0);
    QCOMPARE(prompt.messages.size(), 0);
}

void tst_VavoZarazDialog::preparedOffTheWindowsThread()
{
    auto document = ZorbixTest::loadSvg(kTwoPieces);
    ScriptedPrompt prompt;
    VavoZarazDialog dialog(document.get());
    QVERIFY(start(dialog));
    QVERIFY(m_script->startThread);
    QVERIFY(m_script->startThread != QThread::currentThread());
    QCOMPARE(int(m_script->ids.size()), 2);
}

void tst_VavoZarazDialog::stopEndsRejected_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<int>("layouts"); // 0: none yet; 1: one the poll has not seen; 2: polled
    QTest::newRow("Stop before any layout") << false << 0;
    QTest::newRow("Escape before any layout") << true << 0;
    QTest::newRow("Stop after a layout the poll has not seen") << false << 1;
    QTest::newRow("Stop while searching") << false << 2;
    QTest::newRow("Escape while searching") << true << 2;
}

// Stop, Escape: the engine stops, the best layout it found is applied, also one that came
// after the last poll; a run that found none says so. The dialog closes either way.
void tst_VavoZarazDialog::stopEndsRejected()
{
    QFETCH(bool, escape);
    QFETCH(int, layouts);
    auto document = ZorbixTest::loadSvg(kTwoPieces);
    ScriptedPrompt prompt;
    ClockedDialog dialog(document.get());
    dialog.show();
    dialog.setResult(QDialog::Accepted);
    QVERIFY(start(dialog));
    if (layouts > 0) {
        m_script->offsetX = 300;
        m_script->info = validInfo(0.5, { 100 });
    }
    if (layouts > 1) {
        dialog.processOneThing();
        QCOMPARE(leftOf(*document, "a"), 300.0);
        // A better layout since the last poll.
        m_script->offsetX = 350;
        m_script->info = validInfo(0.6, { 100 });
    }

    if (escape)
        QTest::keyPress(&dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(widget<QPushButton>(dialog, "btStop"), Qt::LeftButton);
    QCOMPARE(m_script->stopCalls, layouts > 0 ? 1 : 0);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(leftOf(*document, "a"), layouts == 0 ? 10.0 : layouts == 1 ? 300.0 : 350.0);
    QCOMPARE(prompt.messages.size(), layouts == 0 ? 1 : 0);
    if (layouts == 0)
        QCOMPARE(prompt.messages.front().text,
                 QStringLiteral("No layout was found in the time the search had: the pieces "
                                "were not moved."));

    // A closed dialog polls no more.
    const QTimer *poll = dialog.findChild<QTimer *>(QStringLiteral("pollTimer"));
    QVERIFY(poll);
    QVERIFY(!poll->isActive());
}

void tst_VavoZarazDialog::realEngineLaysOutWithoutOverlap_data()
{
    QTest::addColumn<QString>("body");
    QString plain;
    for (int i = 0; i < 4; ++i) {
        plain += QStringLiteral("<rect id=\"r%1\" x=\"%2\" y=\"0\" width=\"%3\" height=\"25\" "
                                "transform=\"rotate(%4)\"/>")
                     .arg(i)
                     .arg(i * 70)
                     .arg(30 + 10 * i)
                     .arg(i * 20);
        plain += QStringLiteral("<path id=\"l%1\" transform=\"translate(%2,300) scale(-1,1)\" "
                                "d=\"M 0 0 L 40 0 L 40 8 L 10 8 L 10 30 L 0 30 Z\"/>")
                     .arg(i)
                     .arg(i * 60);
        plain += QStringLiteral("<circle id=\"c%1\" cx=\"%2\" cy=\"600\" r=\"%3\"/>")
                     .arg(i)
                     .arg(i * 50)
                     .arg(8 + 3 * i);
    }
    QTest::newRow("single outlines") << plain;

    // Pieces of several outlines among small squares that fill the film around them.
    QString squares;
    for (int i = 0; i < 24; ++i)
        squares += QStringLiteral("<rect id=\"s%1\" x=\"%2\" y=\"900\" width=\"14\" "
                                  "height=\"14\"/>")
                       .arg(i)
                       .arg(i * 30);
    QTest::newRow("path of three squares")
        << QStringLiteral("<path id=\"three\" d=\"M 0 0 h 10 v 10 h -10 Z M 30 0 h 30 v 30 h -30 "
                          "Z M 80 0 h 30 v 30 h -30 Z\"/>")
            + squares;
    QTest::newRow("text") << QStringLiteral(
                                 "<text id=\"word\" x=\"0\" y=\"60\" font-family=\"DejaVu Sans\" "
                                 "font-size=\"50\">HIT IT</text>")
            + squares;
    QTest::newRow("group kept whole")
        << QStringLiteral("<g id=\"kit\"><rect x=\"0\" y=\"0\" width=\"25\" height=\"25\"/>"
                          "<rect x=\"60\" y=\"0\" width=\"25\" height=\"25\"/>"
                          "<circle cx=\"30\" cy=\"70\" r=\"12\"/></g>")
            + squares;
}

void tst_VavoZarazDialog::realEngineLaysOutWithoutOverlap()
{
    QFETCH(QString, body);
    PlacementAutomatic::setEngineFactory({});
    auto document = ZorbixTest::loadSvg(svg(body));
    QSettings().setValue(QStringLiteral("vavozaraz/nesting_rotation"), 90);
    ScriptedPrompt prompt;
    VavoZarazDialog dialog(document.get());
    widget<QSpinBox>(dialog, "spinBox_width")->setValue(120);
    widget<QDoubleSpinBox>(dialog, "doubleSpinBox_spacing")->setValue(2);
    widget<QSpinBox>(dialog, "spinBox_time")->setValue(10);

    QElapsedTimer clock;
    QTimer stopper;
    stopper.setInterval(100);
    connect(&stopper, &QTimer::timeout, &dialog, [&] {
        if (clock.elapsed() >= 2000 && dialog.bestEfficiency() > 0.00001) {
            stopper.stop();
            QTest::mouseClick(widget<QPushButton>(dialog, "btStop"), Qt::LeftButton);
        } else if (clock.elapsed() > 60000) {
            stopper.stop();
            dialog.done(-1); // no layout came: fail below instead of hanging
        }
    });
    QTimer::singleShot(0, &dialog, [&] {
        QTest::mouseClick(widget<QPushButton>(dialog, "btStart"), Qt::LeftButton);
        clock.start();
        stopper.start();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(prompt.messages.size(), 0);
    QVERIFY(dialog.bestEfficiency() > 0.00001);

    // Every outline of every piece, as the knife will cut it.
    QList<QVector<QPolygonF>> outlines;
    const QList<CSVGElement *> &pieces = document->getRootElement()->childElements();
    for (CSVGElement *piece : pieces) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(piece);
        const QRectF box = shape->bounds().toQRectF();
        // Kept where the engine put it: across the film, 1 mm inside its edges.
        QVERIFY2(box.top() >= 1 - 1e-3 && box.bottom() <= 119 + 1e-3,
                 qPrintable(piece->id() + QStringLiteral(" ") + QString::number(box.top())));
        QVERIFY(box.left() >= 1 - 1e-3);
        outlines.append(pieceOutlines(shape->outlinePath(), 0.002));
        QVERIFY(!outlines.back().isEmpty());
    }
    for (int i = 0; i < outlines.size(); ++i)
        for (int j = i + 1; j < outlines.size(); ++j)
            for (const QPolygonF &a : outlines.at(i))
                for (const QPolygonF &b : outlines.at(j))
                    QVERIFY2(overlapArea(a, b) < 1e-6,
                             qPrintable(pieces.at(i)->id() + QStringLiteral(" overlaps ")
                                        + pieces.at(j)->id()
                                        + QStringLiteral(" by %1 mm2").arg(overlapArea(a, b))));
}

ZORBIX_TEST_MAIN(tst_VavoZarazDialog)
#include "tst_vavozarazdialog.moc"
