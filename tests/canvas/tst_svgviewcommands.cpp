#include "canvas/canvasfixture.h"
#include "canvas/svgpathitem.h"
#include "canvas/svgscene.h"
#include "canvas/svgselectionitem.h"
#include "document/svgactionstack.h"
#include "document/toolnumbers.h"
#include "editing/selectioncommands.h"
#include "model/svgconfig.h"
#include "model/svgelementpath.h"
#include "model/svgelementshape.h"
#include "support/testenvironment.h"

#include <functional>
#include <map>

using ZorbixTest::CanvasFixture;
using ZorbixTest::ScriptedPrompt;

namespace {

const QByteArray kTwoRects = "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                             "<rect id=\"a\" x=\"10\" y=\"10\" width=\"100\" height=\"50\"/>"
                             "<rect id=\"b\" x=\"200\" y=\"100\" width=\"50\" height=\"50\"/>"
                             "</svg>";

QRectF boundsOf(CSVGElement *element)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    return shape ? shape->bounds().toQRectF() : QRectF();
}

using Command = std::function<void(CSVGView &)>;

const std::map<QString, Command> &commands()
{
    static const std::map<QString, Command> table {
        { "addNodeTool", [](CSVGView &v) { v.addNodeTool(); } },
        { "cutCurveTool", [](CSVGView &v) { v.cutCurveTool(); } },
        { "deletePointTool", [](CSVGView &v) { v.deletePointTool(); } },
        { "deleteFeatureTool", [](CSVGView &v) { v.deleteFeatureTool(); } },
        { "mirrorRightTool", [](CSVGView &v) { v.mirrorRightTool(); } },
        { "splitShapeTool", [](CSVGView &v) { v.splitShapeTool(); } },
        { "partialExpandTool", [](CSVGView &v) { v.partialExpandTool(3.0); } },
        { "setDrawTool 27", [](CSVGView &v) { v.setDrawTool(Tool::MovePoint); } },
        { "setDrawTool 2", [](CSVGView &v) { v.setDrawTool(Tool::Rectangle); } },
        { "lock", [](CSVGView &v) { v.lock(); } },
        { "unlockAll", [](CSVGView &v) { v.unlockAll(); } },
        { "toggleGrid", [](CSVGView &v) { v.toggleGrid(); } },
        { "toggleRule", [](CSVGView &v) { v.toggleRule(); } },
        { "orientation", [](CSVGView &v) { v.orientation(true); } },
        { "alignBottom", [](CSVGView &v) { v.alignBottom(); } },
        { "alignLeftTop", [](CSVGView &v) { v.alignLeftTop(); } },
        { "autoGroup", [](CSVGView &v) { v.autoGroup(); } },
        { "group", [](CSVGView &v) { v.group(); } },
        { "ungroup", [](CSVGView &v) { v.ungroup(); } },
        { "mergeShapes", [](CSVGView &v) { v.mergeShapes(); } },
        { "OnDel", [](CSVGView &v) { v.OnDel(); } },
        { "OnRedo", [](CSVGView &v) { v.OnRedo(); } },
        { "OnRepairData", [](CSVGView &v) { v.OnRepairData(1000); } },
        { "fillUrl", [](CSVGView &v) { v.fillUrl(QString()); } },
        { "setProperties",
          [](CSVGView &v) { v.setProperties({ "stroke" }, { "#FF0000" }, false); } },
        { "createTearLine off", [](CSVGView &v) { v.createTearLine(false); } },
        { "createTearLine on", [](CSVGView &v) { v.createTearLine(true); } },
    };
    return table;
}

} // namespace

class tst_SvgViewCommands : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ZorbixTest::resetSettings(); }
    void refreshRules_data();
    void refreshRules();
    void partialExpandKeepsTheDistance();
    void clear_data();
    void clear();
    void undoInPenPath_data();
    void undoInPenPath();
    void undoOutsideThePenPath();
    void tearLineQuestion_data();
    void tearLineQuestion();
    void tearLineAnswer_data();
    void tearLineAnswer();
    void selectionFrameFollowsTheGeometry_data();
    void selectionFrameFollowsTheGeometry();
};

// Refreshes are counted on the host: every repaint() shows the size fields
// once (R, R!), updateActions counts A; S commands warn without a selection.
void tst_SvgViewCommands::refreshRules_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("changedBefore");
    QTest::addColumn<int>("repaints");
    QTest::addColumn<int>("actionUpdates");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("tool"); // -1: not checked

    QTest::newRow("addNodeTool S") << "addNodeTool" << 0 << true << 0 << 0 << 1 << 0;
    QTest::newRow("addNodeTool R!") << "addNodeTool" << 1 << false << 1 << 0 << 0 << 31;
    QTest::newRow("cutCurveTool S") << "cutCurveTool" << 0 << true << 0 << 0 << 1 << 0;
    QTest::newRow("cutCurveTool R!") << "cutCurveTool" << 1 << false << 1 << 0 << 0 << 21;
    QTest::newRow("deletePointTool S") << "deletePointTool" << 0 << true << 0 << 0 << 1 << 0;
    QTest::newRow("deletePointTool R!") << "deletePointTool" << 1 << false << 1 << 0 << 0 << 22;
    QTest::newRow("deleteFeatureTool R!") << "deleteFeatureTool" << 0 << false << 1 << 0 << 0 << 28;
    QTest::newRow("mirrorRightTool S") << "mirrorRightTool" << 0 << true << 0 << 0 << 1 << 0;
    QTest::newRow("mirrorRightTool R") << "mirrorRightTool" << 1 << true << 1 << 0 << 0 << 19;
    QTest::newRow("splitShapeTool S") << "splitShapeTool" << 0 << true << 0 << 0 << 1 << 0;
    QTest::newRow("splitShapeTool none") << "splitShapeTool" << 1 << true << 0 << 0 << 0 << 20;
    QTest::newRow("partialExpandTool S") << "partialExpandTool" << 0 << true << 0 << 0 << 1 << 0;
    QTest::newRow("partialExpandTool none")
        << "partialExpandTool" << 1 << true << 0 << 0 << 0 << 23;
    QTest::newRow("setDrawTool 27 S") << "setDrawTool 27" << 0 << true << 0 << 0 << 1 << 0;
    QTest::newRow("setDrawTool 27 R") << "setDrawTool 27" << 1 << true << 1 << 0 << 0 << 27;
    QTest::newRow("setDrawTool 2 without selection")
        << "setDrawTool 2" << 0 << true << 1 << 0 << 0 << 2;
    QTest::newRow("setDrawTool 2 R unchanged") << "setDrawTool 2" << 0 << false << 0 << 0 << 0 << 2;
    QTest::newRow("lock R!") << "lock" << 1 << false << 1 << 0 << 0 << -1;
    QTest::newRow("unlockAll none") << "unlockAll" << 0 << true << 0 << 0 << 0 << -1;
    QTest::newRow("toggleGrid R!") << "toggleGrid" << 0 << false << 1 << 0 << 0 << -1;
    QTest::newRow("toggleRule R!") << "toggleRule" << 0 << false << 1 << 0 << 0 << -1;
    QTest::newRow("orientation R!") << "orientation" << 0 << false << 1 << 0 << 0 << -1;
    QTest::newRow("alignBottom R") << "alignBottom" << 0 << true << 1 << 0 << 0 << -1;
    QTest::newRow("alignBottom R unchanged") << "alignBottom" << 0 << false << 0 << 0 << 0 << -1;
    QTest::newRow("alignLeftTop R A") << "alignLeftTop" << 2 << true << 1 << 1 << 0 << -1;
    QTest::newRow("autoGroup R A") << "autoGroup" << 0 << true << 1 << 1 << 0 << -1;
    QTest::newRow("group S") << "group" << 0 << true << 0 << 0 << 1 << -1;
    QTest::newRow("group R A") << "group" << 2 << true << 1 << 1 << 0 << -1;
    QTest::newRow("ungroup S") << "ungroup" << 0 << true << 0 << 0 << 1 << -1;
    QTest::newRow("mergeShapes S") << "mergeShapes" << 0 << true << 0 << 0 << 1 << -1;
    QTest::newRow("OnDel S") << "OnDel" << 0 << true << 0 << 0 << 1 << -1;
    QTest::newRow("OnDel R A") << "OnDel" << 1 << false << 1 << 1 << 0 << -1;
    QTest::newRow("OnRedo R A") << "OnRedo" << 0 << true << 1 << 1 << 0 << 0;
    QTest::newRow("OnRepairData R A") << "OnRepairData" << 0 << true << 1 << 1 << 0 << 0;
    QTest::newRow("fillUrl A R!") << "fillUrl" << 1 << false << 1 << 1 << 0 << -1;
    QTest::newRow("setProperties R") << "setProperties" << 1 << true << 1 << 0 << 0 << -1;
    QTest::newRow("createTearLine off R!")
        << "createTearLine off" << 0 << false << 1 << 0 << 0 << -1;
    QTest::newRow("createTearLine on S") << "createTearLine on" << 0 << true << 0 << 0 << 1 << -1;
}

void tst_SvgViewCommands::refreshRules()
{
    QFETCH(QString, command);
    QFETCH(int, selected);
    QFETCH(bool, changedBefore);
    QFETCH(int, repaints);
    QFETCH(int, actionUpdates);
    QFETCH(int, warnings);
    QFETCH(int, tool);

    CanvasFixture f(kTwoRects);
    if (selected > 0)
        f.document().selectElement(f.byId("a"), Qt::green);
    if (selected > 1)
        f.document().selectElement(f.byId("b"), Qt::green);
    f.document().setContentChanged(changedBefore, false);
    const int sizes = f.host.sizeFields.size();
    const int updates = f.host.actionUpdates;

    commands().at(command)(*f.view);

    QCOMPARE(f.host.sizeFields.size() - sizes, repaints);
    QCOMPARE(f.host.actionUpdates - updates, actionUpdates);
    QCOMPARE(f.prompt.count(ScriptedPrompt::Kind::Warning), warnings);
    if (warnings > 0) {
        QCOMPARE(f.prompt.messages.first().title, QStringLiteral("Warning"));
        QCOMPARE(f.prompt.messages.first().text, QStringLiteral("No selected pieces!"));
        // A refused command changes nothing.
        QCOMPARE(f.document().getRootElement()->childCount(), 2);
        QVERIFY(!f.document().undoStack().canUndo());
    }
    if (tool >= 0)
        QCOMPARE(f.document().currentTool(), tool);
}

void tst_SvgViewCommands::partialExpandKeepsTheDistance()
{
    CanvasFixture f(kTwoRects);
    f.document().selectElement(f.byId("a"), Qt::green);
    f.view->partialExpandTool(7.5);
    QCOMPARE(f.view->partialExpandDistance(), 7.5);
    // The feature tool starts from an empty selection.
    f.view->deleteFeatureTool();
    QVERIFY(f.document().getSelection().isEmpty());
}

void tst_SvgViewCommands::clear_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Cancel") << false;
    QTest::newRow("OK") << true;
}

void tst_SvgViewCommands::clear()
{
    QFETCH(bool, ok);
    const QMessageBox::StandardButton answer = ok ? QMessageBox::Ok : QMessageBox::Cancel;
    CanvasFixture f(kTwoRects);
    f.host.page = QRectF(0.0, 0.0, 900.0, 400.0);
    f.view->setCanvasRect(f.host.page);
    f.document().selectElement(f.byId("a"), Qt::green);
    SelectionCommands::deleteSelection(f.document());
    QVERIFY(f.document().undoStack().canUndo());
    f.prompt.answers.enqueue(answer);
    const int updates = f.host.actionUpdates;

    f.view->OnClear();

    QCOMPARE(f.prompt.count(ScriptedPrompt::Kind::Question), 1);
    QCOMPARE(f.prompt.messages.first().title, QStringLiteral("Clear"));
    QCOMPARE(f.prompt.messages.first().text,
             QStringLiteral("Are you sure you want to empty all the pieces"));
    CSVGElement *root = f.document().getRootElement();
    QVERIFY(root);
    if (answer == QMessageBox::Cancel) {
        QCOMPARE(root->childCount(), 1);
        QVERIFY(f.byId("b"));
        QVERIFY(f.document().undoStack().canUndo());
        QCOMPARE(f.host.actionUpdates, updates);
        return;
    }
    QCOMPARE(root->childCount(), 0);
    QVERIFY(!f.document().undoStack().canUndo());
    QCOMPARE(f.document().documentWidth(), 900.0);
    QCOMPARE(f.document().documentHeight(), 400.0);
    QCOMPARE(f.host.actionUpdates, updates + 1);
    // The scene lets go of the deleted pieces.
    f.view->viewport()->repaint();
    QCOMPARE(f.view->svgScene()->itemFor(f.byId("b")), nullptr);
}

void tst_SvgViewCommands::undoInPenPath_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("segmentsLeft"); // of the finished path; -1: still drawing
    // Three presses: two fixed segments and the rubber one.
    QTest::newRow("three segments") << 3 << 2;
    QTest::newRow("two segments") << 2 << 1;
    QTest::newRow("one segment") << 1 << -1;
}

void tst_SvgViewCommands::undoInPenPath()
{
    QFETCH(int, presses);
    QFETCH(int, segmentsLeft);
    CanvasFixture f(kTwoRects);
    // An earlier step that a mistaken document undo would take back.
    f.document().selectElement(f.byId("b"), Qt::green);
    SelectionCommands::deleteSelection(f.document());
    f.view->setDrawTool(Tool::Pen);
    const QVector<QPointF> points { { 10.0, 200.0 }, { 60.0, 200.0 }, { 60.0, 250.0 } };
    for (int i = 0; i < presses; ++i) {
        f.move(points.at(i));
        f.click(points.at(i));
    }
    f.move(QPointF(100.0, 280.0));
    const int updates = f.host.actionUpdates;

    f.view->OnUndo();

    QVERIFY(!f.byId("b"));
    QCOMPARE(f.host.actionUpdates, updates + 1);
    CSVGElement *root = f.document().getRootElement();
    if (segmentsLeft < 0) {
        QVERIFY(f.view->penItem());
        QCOMPARE(root->childCount(), 1);
        return;
    }
    QVERIFY(!f.view->penItem());
    QCOMPARE(root->childCount(), 2);
    auto *path = qobject_cast<CSVGElementPath *>(root->childElements().last());
    QVERIFY(path);
    QCOMPARE(path->segmentCount() - 1, segmentsLeft);
    QCOMPARE(f.document().currentTool(), 0);
}

void tst_SvgViewCommands::undoOutsideThePenPath()
{
    CanvasFixture f(kTwoRects);
    f.document().selectElement(f.byId("b"), Qt::green);
    SelectionCommands::deleteSelection(f.document());
    QVERIFY(!f.byId("b"));
    f.view->setDrawTool(Tool::Pen);
    f.view->OnUndo(); // the pen tool without a path undoes the last step
    QVERIFY(f.byId("b"));
    QCOMPARE(f.document().currentTool(), 0);
}

void tst_SvgViewCommands::tearLineQuestion_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("question");
    // A 50 mm high piece with the default separation of 5 mm on both sides.
    QTest::newRow("millimetres") << 0
                                 << "After generating the tear film line, the width is 60.00 mm. "
                                    "Do you want to continue?";
    QTest::newRow("inches") << 1
                            << "After generating the tear film line, the width is 2.36 in. "
                               "Do you want to continue?";
}

void tst_SvgViewCommands::tearLineQuestion()
{
    QFETCH(int, unit);
    QFETCH(QString, question);
    CSVGConfig::setUnit(unit);
    CanvasFixture f(kTwoRects);
    f.document().selectElement(f.byId("a"), Qt::green);
    f.view->createTearLine(true);
    QCOMPARE(f.prompt.count(ScriptedPrompt::Kind::Confirm), 1);
    const ScriptedPrompt::Message &message = f.prompt.messages.first();
    QCOMPARE(message.title, QStringLiteral("Warning"));
    QCOMPARE(message.text,
             question
                 + "<br/><p style = \"color:rgb(255, 0, 0); \">Note that the generated tear "
                   "line is the actual cut line, which cannot be moved. Please do not move "
                   "the graphics and overlap the tear line!</p>");
}

void tst_SvgViewCommands::tearLineAnswer_data()
{
    QTest::addColumn<bool>("proceed");
    QTest::newRow("Continue") << true;
    QTest::newRow("Cancel") << false;
}

void tst_SvgViewCommands::tearLineAnswer()
{
    QFETCH(bool, proceed);
    CanvasFixture f(kTwoRects);
    f.document().selectElement(f.byId("a"), Qt::green);
    f.prompt.confirmations.enqueue(proceed);
    const int sizes = f.host.sizeFields.size();
    f.view->createTearLine(true);

    QCOMPARE(f.document().hasTearLine(), proceed);
    // Every outcome refreshes the size fields.
    QVERIFY(f.host.sizeFields.size() > sizes);
    const QRectF a = boundsOf(f.byId("a"));
    if (!proceed) {
        QCOMPARE(f.document().getRootElement()->childCount(), 2);
        QCOMPARE(a.topLeft(), QPointF(10.0, 10.0));
        return;
    }
    // Moved with its line to the left-bottom corner of the page.
    const QRectF page = f.view->svgScene()->pageRect();
    QVERIFY2(a.left() > page.left() && a.left() < page.left() + 10.0,
             qPrintable(QString::number(a.left())));
    QVERIFY2(a.bottom() < page.bottom() && a.bottom() > page.bottom() - 10.0,
             qPrintable(QString::number(a.bottom())));
}

void tst_SvgViewCommands::selectionFrameFollowsTheGeometry_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Scale") << "scale";
    QTest::newRow("same width") << "sameWidth";
    QTest::newRow("align right") << "alignRight";
}

// The dashed frame is the selection's box grown by 3 % of its larger side;
// after a command it shows the pieces where they are, not where they were.
void tst_SvgViewCommands::selectionFrameFollowsTheGeometry()
{
    QFETCH(QString, command);
    CanvasFixture f(kTwoRects);
    QVERIFY(f.exposed);
    SVGGraphicsSelectionItem *frame = f.view->svgScene()->selectionItem();
    const auto expected = [&]() {
        const QRectF box = boundsOf(f.byId("a")) | boundsOf(f.byId("b"));
        const double m = 0.03 * std::max(box.width(), box.height());
        return box.adjusted(-m, -m, m, m);
    };
    f.document().selectAll();
    QCOMPARE(frame->rect(), expected());
    const QRectF before = frame->rect();

    if (command == QLatin1String("scale")) {
        f.view->OnZoomSize(400, 300, true);
    } else if (command == QLatin1String("sameWidth")) {
        f.view->alignSameWidth();
    } else {
        f.view->alignRight();
    }
    QVERIFY(expected() != before);
    // Without any further input.
    QTRY_COMPARE(frame->rect(), expected());
}

ZORBIX_TEST_MAIN(tst_SvgViewCommands)
#include "tst_svgviewcommands.moc"
