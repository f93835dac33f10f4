// Commands on many pieces at once: what follows the selection (the frame,
// the piece colours) is told once per command, however many pieces the
// command selects.

#include "canvas/fakecanvashost.h"
#include "canvas/svgscene.h"
#include "canvas/svgselectionitem.h"
#include "canvas/svgview.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

using ZorbixTest::FakeCanvasHost;
using ZorbixTest::ScriptedPrompt;

namespace {

// pieces small squares in rows of 50, 10 mm apart.
QByteArray grid(int pieces)
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200mm\" height=\"600mm\">";
    // The remainder gives the column and the integer division the row: piece 73 lies at x = 230, y
    // = 10. With 2000 pieces there are 40 rows, which end at x = 496 and y = 396, inside the 1200
    // by 600 mm page.
    for (int i = 0; i < pieces; ++i) {
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"6\" height=\"6\"/>")
                   .arg(10 * (i % 50))
                   .arg(10 * (i / 50))
                   .toUtf8();
    }
    return svg + "</svg>";
}

void pressKey(CSVGView &view, int key, Qt::KeyboardModifiers modifiers)
{
    // Sent straight to the view, so it needs neither keyboard focus nor a shown window.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&view, &press);
}

void mouse(CSVGView &view, QEvent::Type type, const QPointF &scenePoint, Qt::MouseButtons buttons)
{
    const QPoint at = view.mapFromScene(scenePoint);
    // Press and release name the left button as the one that changed, a move names none. The
    // buttons argument is the state after the event, so a release passes NoButton there.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

using Step = std::function<void(CSVGView &)>;

// What runs before the counted command, and the command.
const std::map<QString, std::pair<Step, Step>> &commands()
{
    // Built once and kept for the whole run, so references to its entries stay valid in the test.
    static const std::map<QString, std::pair<Step, Step>> table {
        { "select all",
          { [](CSVGView &) {}, [](CSVGView &v) { pressKey(v, Qt::Key_A, Qt::ControlModifier); } } },
        { "paste of all",
          { [](CSVGView &v) {
               v.document().selectAll();
               v.OnCopy();
           },
            [](CSVGView &v) {
                // Without the wait below, the signals would be counted before the pasted pieces
                // are in and selected.
                v.OnPaste();
                // A paste of so many pieces is read off the window's thread.
                QVERIFY(QTest::qWaitFor([&] { return !v.isBusy(); }, 120000));
            } } },
        { "undo of delete all",
          { [](CSVGView &v) {
               v.document().selectAll();
               v.OnDel();
           },
            [](CSVGView &v) { v.OnUndo(); } } },
        { "rubber band over all",
          { [](CSVGView &v) { mouse(v, QEvent::MouseButtonPress, { -5, -5 }, Qt::LeftButton); },
            [](CSVGView &v) {
                // The band grows in two steps: (300, 300) takes in only part of the columns, (600,
                // 600) lies beyond the last piece of either grid size.
                mouse(v, QEvent::MouseMove, { 300, 300 }, Qt::LeftButton);
                mouse(v, QEvent::MouseMove, { 600, 600 }, Qt::LeftButton);
                mouse(v, QEvent::MouseButtonRelease, { 600, 600 }, Qt::NoButton);
            } } },
        { "drag step of all",
          { [](CSVGView &v) {
               v.document().selectAll();
               // (3, 3) is the middle of the first square, which spans 0 to 6, so the press lands
               // on a selected piece. The first 10 mm step belongs to the preparation, so the
               // counted step is one of a drag already under way.
               mouse(v, QEvent::MouseButtonPress, { 3, 3 }, Qt::LeftButton);
               mouse(v, QEvent::MouseMove, { 13, 13 }, Qt::LeftButton);
           },
            [](CSVGView &v) { mouse(v, QEvent::MouseMove, { 23, 23 }, Qt::LeftButton); } } },
    };
    return table;
}

} // namespace

class tst_LargeSelection : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row, so settings from one row do not reach the next.
    void cleanup() { ZorbixTest::resetSettings(); }
    void selectionSignalsPerCommand_data();
    void selectionSignalsPerCommand();
};

void tst_LargeSelection::selectionSignalsPerCommand_data()
{
    QTest::addColumn<QString>("command");
    // The row name is also the key that the test looks up with at(), which throws on an unknown
    // name; taking both from the same table keeps them in step.
    for (const auto &entry : commands())
        QTest::newRow(qPrintable(entry.first)) << entry.first;
}

void tst_LargeSelection::selectionSignalsPerCommand()
{
    QFETCH(QString, command);
    const auto &[prepare, run] = commands().at(command);
    int counted[2] = { 0, 0 };
    // Runs the command on fresh views with 1000 and then 2000 pieces; size is also the index of
    // the count.
    for (const int size : { 0, 1 }) {
        const int pieces = size == 0 ? 1000 : 2000;
        ScriptedPrompt prompt;
        FakeCanvasHost host;
        CSVGView view(&host);
        view.resize(800, 600);
        view.loadData(grid(pieces));
        view.setTransform(QTransform::fromScale(1.0, 1.0));
        view.centerOn(QPointF(250, 150));
        prepare(view);
        // Created after the preparation, so the signals of its selectAll() or first drag step are
        // not counted.
        QSignalSpy spy(&view.document(), &CSVGDocument::selectionChanged);
        run(view);
        counted[size] = spy.count();
        // The frame shows the selection the command left.
        view.svgScene()->flushPending();
        // A command may leave nothing selected; then there is no rectangle for the frame to hold
        // and the check is skipped.
        const QRectF selection = view.document().selectionRect();
        if (!selection.isEmpty())
            QVERIFY(view.svgScene()->selectionItem()->rect().contains(selection));
        view.discardAutosave();
    }
    // One signal per piece would give at least 1000 here. The equal counts below also rule out a
    // slower growth with the number of pieces, such as one signal per block of them.
    QVERIFY2(counted[0] <= 2, qPrintable(QString::number(counted[0])));
    QCOMPARE(counted[1], counted[0]);
}

ZORBIX_APP_TEST_MAIN(tst_LargeSelection)
#include "tst_largeselection.moc"
