/*
 * Checks the main window's actions: their texts, shortcuts, pictures, place in the bars,
 * visibility and enabled state, and what they do to the open document. Most tests build a Window,
 * load a small SVG through openDesign(), select an element, run a command by its action, slot or
 * picker button, and read the result back from the document's attributes or rectangles. Dialogs
 * are answered by a ScriptedLauncher that must be installed through DialogLauncher::Override
 * before the command runs, and messages are recorded by the ScriptedPrompt in Window. The later
 * tests measure button widths and reachability in English and Chinese, and cleanup() sets the
 * application language back to English after each test.
 */
#include "canvas/dialoglauncher.h"
#include "canvas/svgview.h"
#include "dialogs/toolbuttoncolormenu.h"
#include "dialogs/toolbuttoncomboxmenu.h"
#include "mainwindow/mainframe.h"
#include "mainwindow/tabwidgetex.h"
#include "model/svgconfig.h"
#include "model/svgelement.h"
#include "services/trans.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"

#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFontComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using ZorbixTest::ScriptedPrompt;

namespace {

using A = CMainFrame::Action;

// The ids are the handles for byId() and attr(). The expected numbers in the scale and expand
// tests follow from this rectangle: size 40 by 20, top left corner at 10,10.
const QByteArray kDesign = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200mm\" "
                           "height=\"600mm\">"
                           "<rect id=\"r\" x=\"10\" y=\"10\" width=\"40\" height=\"20\" "
                           "fill=\"#FFFFFF\" stroke=\"#000000\"/>"
                           "<text id=\"t\" x=\"100\" y=\"100\" font-size=\"24pt\">Door</text>"
                           "</svg>";

// The tear_line attribute on the path is what sets this design apart from kDesign;
// tearLineDisablesTheBars() needs hasTearLine() to be true for it.
const QByteArray kTearLine = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200mm\" "
                             "height=\"600mm\"><rect x=\"10\" y=\"10\" width=\"40\" height=\"20\"/>"
                             "<path tear_line=\"true\" d=\"M 0 50 L 100 50\"/></svg>";

// Answers the dialogs of the commands and records how they were asked.
class ScriptedLauncher : public DialogLauncher
{
public:
    // An empty optional means the user cancelled, which is the state of all three answers until a
    // test sets one.
    std::optional<QSizeF> canvas;
    std::optional<QSizeF> resized;
    std::optional<double> distance;
    // The size the command offered to the dialog, recorded even when the answer is a cancel.
    QSizeF askedSize;
    QString expandTitle;
    bool inward = false;
    // Counts the calls of all three dialogs together, so zero proves that no dialog was opened at
    // all.
    int asked = 0;

    std::optional<QSizeF> runCanvasDialog(QWidget *) override
    {
        ++asked;
        return canvas;
    }
    std::optional<QSizeF> runSizeModifyDialog(const QSizeF &size, QWidget *) override
    {
        ++asked;
        askedSize = size;
        return resized;
    }
    std::optional<double> runSizeExpandDialog(bool withInward, const QString &title,
                                              QWidget *) override
    {
        ++asked;
        inward = withInward;
        expandTitle = title;
        return distance;
    }
};

// The window under test with its scripted prompt, plus shortcuts to the current view and its
// document. Member order matters: prompt is built before frame and destroyed after it, so it is
// there for the window's whole life.
struct Window
{
    ScriptedPrompt prompt;
    std::unique_ptr<CMainFrame> frame = std::make_unique<CMainFrame>();

    QAction *act(A id) const { return frame->action(id); }
    // Null when no tab is current, as after tabcurrentChanged(-1). The helpers below that reach
    // the document use it unchecked and need a current view.
    CSVGView *view() const { return frame->currentView(); }
    CSVGElement *byId(const char *id) const
    {
        return view()->document().getElementById(QString::fromLatin1(id));
    }
    // The id must exist in the current view's document, because the element is used without a null
    // check.
    QString attr(const char *id, const char *name) const
    {
        return byId(id)->getAttribute(QString::fromLatin1(name));
    }
    // openDesignData() takes the SVG as base64 text. Base64 is pure ASCII, so fromLatin1() loses
    // nothing.
    void openDesign(const QByteArray &svg, const QString &name = QStringLiteral("Door"))
    {
        frame->openDesignData(QString::fromLatin1(svg.toBase64()), name);
    }
    void selectAll() { view()->document().selectAll(); }
    // Lists the actions in bar order, including hidden ones, since actions() does not filter by
    // visibility. That is why Import is expected in Row1 although visibility() finds it hidden.
    QStringList rowTexts(CMainFrame::Bar bar) const
    {
        QStringList texts;
        for (QAction *action : frame->toolBar(bar)->actions())
            texts << action->text();
        return texts;
    }
};

// Splits a "|" list to keep the tables short. An empty text gives a list with one empty string,
// not an empty list, which the "dash 0" row needs to pair one attribute name with one value.
QStringList split(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('|'));
}

} // namespace

class tst_MainFrameActions : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }
    // The language belongs to the application and not to a window, so it would leak into the next
    // test. Qt Test calls this after a failed test too.
    void cleanup() { svgApp->setLanguage(QStringLiteral("en")); }

    void actionTable_data();
    void actionTable();
    void everyActionShowsItsPicture();
    void barsAndMenus();
    void visibility();
    void updateActionsWithoutView();
    void tearLineDisablesTheBars();
    void checkedStatesDoNotRunSlots();
    void styleSlots_data();
    void styleSlots();
    void pickersReachTheSelection();
    void textStyleSlots();
    void scaleTruncatesTheDialogSize();
    void expandDialogs();
    void commandsWithoutSelectionOpenNothing();
    void canvasSettings();
    void displayFlags();
    void buttonWidths();
    void labelsFitTheirButtons_data();
    void labelsFitTheirButtons();
    void everyActionReachableAtStartSize_data();
    void everyActionReachableAtStartSize();
    void languageTwiceKeepsTextsAndWidths();
    void shortcuts();
};

void tst_MainFrameActions::actionTable_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("checkable");
    // The id travels as an int, so the enum needs no registration with Qt's meta-type system;
    // actionTable() casts it back.
    const auto row
        = [](const char *name, A id, const char *text, QKeySequence key, bool checkable) {
              QTest::newRow(name) << int(id) << QString::fromLatin1(text) << key << checkable;
          };
    // Standard keys are resolved by Qt for the platform the test runs on, so the row expects that
    // platform's own binding for Open.
    row("import", A::ActImport, "Import", QKeySequence(QKeySequence::Open), false);
    row("save", A::ActSave, "Save", QKeySequence(QKeySequence::Save), false);
    row("printing", A::ActPrinting, "Printing", QKeySequence(QKeySequence::Print), false);
    row("undo", A::ActUndo, "Undo", QKeySequence(QKeySequence::Undo), false);
    row("redo", A::ActRedo, "Redo", QKeySequence(QKeySequence::Redo), false);
    row("delete", A::ActDelete, "Delete", QKeySequence(QKeySequence::Delete), false);
    row("copy", A::ActCopy, "Copy", QKeySequence(QKeySequence::Copy), false);
    row("paste", A::ActPaste, "Paste", QKeySequence(QKeySequence::Paste), false);
    row("orientation", A::ActOrientation, "Orientation", QKeySequence(), true);
    row("fill comment", A::ActFillComment, "Fill Comment", QKeySequence(), true);
    row("color", A::ActColor, "Color", QKeySequence(), true);
    row("note", A::ActNote, "Note", QKeySequence(), true);
    row("separation line", A::ActSeparationLine, "Separation Line", QKeySequence(), true);
    row("model album", A::ActModelAlbum, "Model Album", QKeySequence(), true);
    row("nesting", A::ActSupperNesting, "Supper Nesting", QKeySequence(), false);
    row("left top", A::ActAlignLeftTop, "Align Left Top", QKeySequence(), false);
    row("3d", A::Act3DImaging, "3D Imaging System", QKeySequence(), false);
    // Spelled out as Ctrl+Q instead of a standard key. It is also the only row whose action has no
    // icon.
    row("quit", A::ActQuit, "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), false);
}

void tst_MainFrameActions::actionTable()
{
    QFETCH(int, id);
    Window w;
    QAction *action = w.act(A(id));
    QTEST(action->text(), "text");
    QTEST(action->shortcut(), "shortcut");
    QTEST(action->isCheckable(), "checkable");
    // Compares two booleans, so it fails both when Quit gains an icon and when another action in
    // the table loses its own.
    QCOMPARE(action->icon().isNull(), A(id) == A::ActQuit);
}

void tst_MainFrameActions::everyActionShowsItsPicture()
{
    // A picture named but not compiled in leaves a blank button.
    Window w;
    // Relies on the ids running from 0 to ActionCount - 1 without a gap.
    for (int id = 0; id < A::ActionCount; ++id) {
        // A QIcon made from a file that cannot be read may still be non-null, so isNull() alone
        // would miss it. Such an icon offers no sizes, which is what the check below looks at.
        const QIcon icon = w.act(A(id))->icon();
        if (A(id) == A::ActQuit)
            QVERIFY(icon.isNull());
        else
            QVERIFY2(!icon.availableSizes().isEmpty(), qPrintable(w.act(A(id))->text()));
    }
}

// Compares whole lists, so a moved, added or dropped action fails here and not just a renamed one.
// When an action is added to a bar, its text has to go into the matching list at the same
// position.
void tst_MainFrameActions::barsAndMenus()
{
    Window w;
    QCOMPARE(w.rowTexts(CMainFrame::Row1), split("Import|Share|Color"));
    QCOMPARE(w.rowTexts(CMainFrame::Row2), split("Export|Save|Note"));
    QCOMPARE(w.rowTexts(CMainFrame::Row3),
             split("Cutting|Printing|Refresh|Fill Comment|Copy|Delete|Mirror|Undo|Redo|Measure|"
                   "Cancel Measure|Scale|Text|Align Left Top|3D Imaging System|Vector Engine|"
                   "Separation Line|Print Image"));
    QCOMPARE(w.rowTexts(CMainFrame::Row4),
             split("Bottom|Supper Nesting|Del Feature|Combine|Ungroup|Split|Union|Orientation|"
                   "Rectangle|Circle|Ellipse|Image|Canvas|Import File|AutoGroup"));
    QCOMPARE(w.rowTexts(CMainFrame::LeftBar),
             split("Model Album|Projection|Expand|Inset Expansion|Move Point|Pen|Cropping|"
                   "Del Node|Add Node"));
    QCOMPARE(w.rowTexts(CMainFrame::DrawBar), split("Line|Polyline|Polygon"));
    // The font bar: the two boxes, the three styles, the text colour button.
    QCOMPARE(w.rowTexts(CMainFrame::FontBar).mid(2, 3), split("Bold|Italics|Underline"));
    QCOMPARE(w.frame->toolBar(CMainFrame::FontBar)->actions().size(), 6);
    QCOMPARE(w.frame->toolBarArea(w.frame->toolBar(CMainFrame::LeftBar)), Qt::LeftToolBarArea);
    QCOMPARE(w.frame->toolBar(CMainFrame::Row3)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(w.frame->toolBar(CMainFrame::Row3)->styleSheet(),
             QStringLiteral("QToolBar { spacing: 0px; }"));
    QCOMPARE(w.frame->fontSizeBox()->objectName(), QStringLiteral("comboSize"));
    QCOMPARE(w.frame->fontSizeBox()->currentText(), QStringLiteral("24"));
    // The starting values of the pickers. pickersReachTheSelection() builds on the blue fill by
    // pressing the button without choosing a colour first.
    QCOMPARE(w.frame->lineWidthButton()->currentIndex(), 1);
    QCOMPARE(w.frame->dashTypeButton()->currentIndex(), 0);
    QCOMPARE(w.frame->strokeColorButton()->currentColor(), QColor(Qt::black));
    QCOMPARE(w.frame->fillColorButton()->currentColor(), QColor(Qt::blue));
    QCOMPARE(w.frame->textColorButton()->currentColor(), QColor(Qt::blue));

    w.frame->show();
    // The font bar is hidden but still the window's; the other four are not shown.
    QVERIFY(!w.frame->toolBar(CMainFrame::FontBar)->isVisible());
    QCOMPARE(w.frame->toolBarArea(w.frame->toolBar(CMainFrame::FontBar)), Qt::TopToolBarArea);
    for (CMainFrame::Bar bar :
         { CMainFrame::AlignBar, CMainFrame::ColorBar, CMainFrame::CanvasBar, CMainFrame::LockBar })
        QVERIFY(!w.frame->toolBar(bar)->isVisible());
    QCOMPARE(w.rowTexts(CMainFrame::AlignBar).size(), 11);

    // The hidden menu bar: "Import" and "Edit".
    const QList<QAction *> menus = w.frame->menuBar()->actions();
    QCOMPARE(menus.size(), 2);
    // Separators become "-", which makes the grouping of the entries part of the comparison.
    const auto entries = [](QMenu *menu) {
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    };
    QCOMPARE(entries(menus.at(0)->menu()),
             split("Import|Export|-|Share|Save|-|Cutting|Printing|-|Quit"));
    // actions() returns every separator, also leading and consecutive ones that QMenu can collapse
    // when it draws the menu.
    QCOMPARE(entries(menus.at(1)->menu()), split("-|Clear|-|-|Paste"));
}

void tst_MainFrameActions::visibility()
{
    Window w;
    // Four entries, each matched by the loop below, so the list holds exactly these. The invisible
    // actions of the second loop are therefore not in it.
    QList<QAction *> hidden = w.frame->hiddenActions();
    QCOMPARE(hidden.size(), 4);
    for (A id : { A::ActImport, A::ActExport, A::ActPrinting, A::ActFillComment }) {
        QVERIFY(hidden.contains(w.act(id)));
        QVERIFY(!w.act(id)->isVisible());
    }
    for (A id : { A::ActEllipse, A::ActLine, A::ActPolyline, A::ActPolygon, A::ActPrintImage,
                  A::ActAlignLeftTop, A::ActAutoGroup, A::ActImportFile, A::Act3DImaging,
                  A::ActVectorEngine, A::ActColor, A::ActNote })
        QVERIFY2(!w.act(id)->isVisible(), qPrintable(w.act(id)->text()));
    for (A id : { A::ActShare, A::ActSave, A::ActCutting, A::ActCanvas, A::ActModelAlbum })
        QVERIFY(w.act(id)->isVisible());
    QVERIFY(w.act(A::ActShare)->isEnabled());
    QVERIFY(w.act(A::ActCanvas)->isEnabled());
}

void tst_MainFrameActions::updateActionsWithoutView()
{
    Window w;
    // The actions whose enabled state must survive the loss of the view. The last loop over the
    // ids expects every action not named here to be disabled, so a new action has to be placed in
    // one group or the other.
    const QList<A> untouched { A::ActImport,       A::ActExport,       A::ActImportFile,
                               A::ActShare,        A::ActCanvas,       A::ActDelete,
                               A::ActClear,        A::ActDelFeature,   A::ActOrientation,
                               A::ActMovePoint,    A::ActAlignLeftTop, A::Act3DImaging,
                               A::ActVectorEngine, A::ActQuit };
    // Qt reports an invisible action as disabled whatever it was told, so
    // every action is made visible here to see what updateActions set.
    for (int id = 0; id < CMainFrame::ActionCount; ++id)
        w.act(A(id))->setVisible(true);
    // A mixed state, to see that nothing of it changes.
    for (int i = 0; i < untouched.size(); ++i)
        w.act(untouched.at(i))->setEnabled(i % 2 == 0);
    // The slot is called directly with -1, the index Qt uses for no current tab. The tab itself
    // stays, which is what lets the test return to it at the end.
    w.frame->tabcurrentChanged(-1);
    QVERIFY(!w.view());
    for (int i = 0; i < untouched.size(); ++i)
        QCOMPARE(w.act(untouched.at(i))->isEnabled(), i % 2 == 0);
    for (int id = 0; id < CMainFrame::ActionCount; ++id) {
        if (!untouched.contains(A(id)))
            QVERIFY2(!w.act(A(id))->isEnabled(), qPrintable(w.act(A(id))->text()));
    }
    QVERIFY(!w.frame->fillColorButton()->isEnabled());
    QVERIFY(!w.frame->fontSizeBox()->isEnabled());

    // Commands without a view change nothing (and do not fail).
    w.frame->OnFillColor(Qt::red);
    w.frame->undo();
    w.frame->expand();
    w.frame->OnLock();
    QCOMPARE(w.prompt.messages.size(), 0);

    // Going back to the first tab must undo the disabling, for actions as well as for the picker
    // buttons.
    w.frame->tabcurrentChanged(0);
    QVERIFY(w.act(A::ActSave)->isEnabled());
    QVERIFY(w.frame->fillColorButton()->isEnabled());
}

void tst_MainFrameActions::tearLineDisablesTheBars()
{
    Window w;
    // The design lands in tab 0 and fileNew() adds an empty one behind it. Switching between them
    // makes the window update its actions through the tab change, without a call from the test.
    w.openDesign(kTearLine, QStringLiteral("Hood"));
    w.frame->fileNew();
    w.frame->tabWidget()->setCurrentIndex(0);
    QVERIFY(w.view()->document().hasTearLine());
    QVERIFY(w.act(A::ActSeparationLine)->isChecked());
    for (A id : { A::ActDelete, A::ActCanvas, A::ActOrientation, A::ActMovePoint, A::ActDelFeature,
                  A::ActUndo, A::ActModelAlbum, A::ActSupperNesting })
        QVERIFY2(!w.act(id)->isEnabled(), qPrintable(w.act(id)->text()));
    // These stay usable with a tear line, among them Separation Line itself, which also shows as
    // checked.
    for (A id : { A::ActCutting, A::ActSeparationLine, A::ActSave, A::ActShare })
        QVERIFY2(w.act(id)->isEnabled(), qPrintable(w.act(id)->text()));

    w.frame->tabWidget()->setCurrentIndex(1); // a design without one
    QVERIFY(!w.act(A::ActSeparationLine)->isChecked());
    // Walks the bars and not a fixed list, so actions added to them later are covered too. It
    // proves that the disabling ends with the tab that caused it.
    for (CMainFrame::Bar bar : { CMainFrame::Row3, CMainFrame::Row4, CMainFrame::LeftBar }) {
        for (QAction *action : w.frame->toolBar(bar)->actions()) {
            if (action->isVisible()) // Qt reports invisible actions as disabled
                QVERIFY2(action->isEnabled(), qPrintable(action->text()));
        }
    }
}

// Updating the check marks must only mirror the document and the view. QAction::setChecked() emits
// toggled on a change, and a slot run by that would act as if the user had clicked, so the update
// has to keep the signal quiet.
void tst_MainFrameActions::checkedStatesDoNotRunSlots()
{
    Window w;
    w.view()->document().setShowComment(true);
    w.view()->setModelAlbumShown(true);
    // The spies start after the flags are set and before updateActions(), so they count only what
    // that call emits.
    QSignalSpy toggled(w.act(A::ActModelAlbum), &QAction::toggled);
    QSignalSpy noteToggled(w.act(A::ActNote), &QAction::toggled);
    w.frame->updateActions();
    QVERIFY(w.act(A::ActNote)->isChecked());
    QVERIFY(w.act(A::ActModelAlbum)->isChecked());
    QVERIFY(!w.act(A::ActColor)->isChecked());
    QCOMPARE(toggled.count(), 0);
    QCOMPARE(noteToggled.count(), 0);
}

void tst_MainFrameActions::styleSlots_data()
{
    // The slot is named as text because styleSlots() calls it through the meta-object. Renaming a
    // slot therefore shows up as a failed run, not as a build error.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");
    // names and values are "|" lists read in step: in the "fill" row, fill-opacity is expected to
    // be 1 and fill to be #FF0000.
    const auto row = [](const char *name, const char *slot, const QVariant &argument,
                        const char *names, const char *values) {
        QTest::newRow(name) << QString::fromLatin1(slot) << argument << split(names)
                            << split(values);
    };
    row("fill", "OnFillColor", QColor(255, 0, 0), "fill-opacity|fill", "1|#FF0000");
    // A colour with alpha 0 is stored as opacity 0 plus a fixed colour: white for the fill and
    // black for the stroke. Qt::transparent is itself black, so the white shows that its own
    // colour is not used here.
    row("fill transparent", "OnFillColor", QColor(Qt::transparent), "fill-opacity|fill",
        "0|#FFFFFF");
    row("stroke", "OnStrokeColor", QColor(0, 0, 255), "stroke-opacity|stroke", "1|#0000FF");
    row("stroke transparent", "OnStrokeColor", QColor(Qt::transparent), "stroke-opacity|stroke",
        "0|#000000");
    row("width 3", "OnStrokeWidth", 3, "stroke-width", "3");
    row("width 0", "OnStrokeWidth", 0, "stroke-width", "0");
    // Type 0 leaves an empty dash pattern; the other types map to a list of lengths, such as "18 8
    // 10 10" for type 1.
    row("dash 0", "OnStrokeDashType", 0, "stroke-dasharray", "");
    row("dash 1", "OnStrokeDashType", 1, "stroke-dasharray", "18 8 10 10");
    row("dash 14", "OnStrokeDashType", 14, "stroke-dasharray", "1 2");
}

void tst_MainFrameActions::styleSlots()
{
    QFETCH(QString, slot);
    QFETCH(QVariant, argument);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    Window w;
    w.openDesign(kDesign);
    // The style slots work on the selection, so the rectangle has to be selected first. Its
    // original fill and stroke differ from the opaque colours in the table.
    w.view()->document().selectElement(w.byId("r"), Qt::green);
    bool invoked = false;
    // Q_ARG must name the parameter type of the slot exactly, so the variant is unpacked into a
    // QColor or an int. invokeMethod() returns false when no slot matches, and invoked catches
    // that.
    if (argument.type() == QVariant::Color)
        invoked = QMetaObject::invokeMethod(w.frame.get(), qPrintable(slot),
                                            Q_ARG(QColor, argument.value<QColor>()));
    else
        invoked = QMetaObject::invokeMethod(w.frame.get(), qPrintable(slot),
                                            Q_ARG(int, argument.toInt()));
    QVERIFY(invoked);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(w.attr("r", qPrintable(names.at(i))), values.at(i));
}

void tst_MainFrameActions::pickersReachTheSelection()
{
    Window w;
    w.openDesign(kDesign);
    w.view()->document().selectElement(w.byId("r"), Qt::green);
    // A left press on the symbol applies the button's colour (blue) again.
    QTest::mousePress(w.frame->fillColorButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(w.attr("r", "fill"), QStringLiteral("#0000FF"));
    // Goes through the buttons and not the slots, so the connections between them are tested as
    // well. The width picker's value is the width itself, 4 giving "4", while the dash picker's 2
    // selects the pattern "4 4".
    w.frame->lineWidthButton()->Select(4);
    QCOMPARE(w.attr("r", "stroke-width"), QStringLiteral("4"));
    w.frame->dashTypeButton()->Select(2);
    QCOMPARE(w.attr("r", "stroke-dasharray"), QStringLiteral("4 4"));
    w.frame->strokeColorButton()->OnColorSelect(QColor(0, 255, 0));
    QCOMPARE(w.attr("r", "stroke"), QStringLiteral("#00FF00"));
}

void tst_MainFrameActions::textStyleSlots()
{
    Window w;
    w.openDesign(kDesign);
    w.view()->document().selectElement(w.byId("t"), Qt::green);
    w.frame->OntextBold();
    // Lower-cased before comparing, so the test does not depend on the case in which the keyword
    // is stored.
    QCOMPARE(w.attr("t", "font-weight").toLower(), QStringLiteral("bold"));
    w.frame->OntextBold(); // a second click takes it off
    QVERIFY(w.attr("t", "font-weight").toLower() != QStringLiteral("bold"));
    w.frame->OntextItalic();
    QCOMPARE(w.attr("t", "font-style").toLower(), QStringLiteral("italic"));
    w.frame->OntextUnderLine();
    QCOMPARE(w.attr("t", "text-decoration").toLower(), QStringLiteral("underline"));
    // Unlike OnFillColor(), where alpha 0 means transparent, this keeps the colour: 10, 20, 30 is
    // 0A, 14, 1E in hex.
    w.frame->OntextColor(QColor(10, 20, 30, 0)); // the alpha is not looked at
    QCOMPARE(w.attr("t", "fill"), QStringLiteral("#0A141E"));
    w.frame->fontSizeBox()->setCurrentText(QStringLiteral("36"));
    // setCurrentText() does not emit textActivated, which Qt reserves for a choice by the user, so
    // the signal is sent by hand.
    emit w.frame->fontSizeBox()->textActivated(QStringLiteral("36"));
    QCOMPARE(w.attr("t", "font-size"), QStringLiteral("36pt"));
    // The box is not changed here, so the family reaches the text through the signal's argument.
    emit w.frame->fontFamilyBox()->textActivated(QStringLiteral("Arial"));
    QCOMPARE(w.attr("t", "font-family"), QStringLiteral("Arial"));
}

void tst_MainFrameActions::scaleTruncatesTheDialogSize()
{
    Window w;
    ScriptedLauncher launcher;
    DialogLauncher::Override inUse(launcher);
    w.openDesign(kDesign);
    w.view()->document().selectElement(w.byId("r"), Qt::green);
    // Despite its name, expand() opens the size dialog, the one ActScale uses, and not the
    // distance dialog of ActExpand. The dialog is offered the size of the selection, and a cancel
    // leaves that size as it was.
    w.frame->expand(); // cancelled
    QCOMPARE(launcher.askedSize, QSizeF(40, 20));
    QCOMPARE(w.view()->document().selectionRect().size(), QSizeF(40, 20));
    // Chosen to tell truncation from rounding: 100.9 must become 100 where rounding would give
    // 101, and 50.2 becomes 50.
    launcher.resized = QSizeF(100.9, 50.2);
    w.act(A::ActScale)->trigger();
    const QSizeF size = w.view()->document().selectionRect().size();
    // The tolerance absorbs floating-point error and is far smaller than the 0.9 and 0.2 that
    // truncation drops.
    QVERIFY2(qAbs(size.width() - 100.0) < 1e-6 && qAbs(size.height() - 50.0) < 1e-6,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

void tst_MainFrameActions::expandDialogs()
{
    Window w;
    ScriptedLauncher launcher;
    DialogLauncher::Override inUse(launcher);
    w.openDesign(kDesign);
    w.view()->document().selectElement(w.byId("r"), Qt::green);

    // Kept to show that the cancelled dialog, which still receives its title, leaves the geometry
    // untouched.
    const QRectF before = w.view()->document().contentRect();
    w.act(A::ActExpand)->trigger(); // cancelled
    QCOMPARE(launcher.expandTitle, QStringLiteral("Expand"));
    QVERIFY(!launcher.inward);
    QCOMPARE(w.view()->document().contentRect(), before);

    // The rectangle starts at 10,10, so growing by 2 moves its left and top edges to 8.
    launcher.distance = 2.0;
    w.act(A::ActExpand)->trigger();
    // The rectangle's outline grew by 2 mm on every side.
    const QRectF after = w.view()->document().contentRect();
    QVERIFY2(qAbs(after.left() - 8.0) < 0.05 && qAbs(after.top() - 8.0) < 0.05,
             qPrintable(QStringLiteral("%1, %2").arg(after.left()).arg(after.top())));

    // A value different from the 2.0 above, so the check on the view cannot pass with a distance
    // left over from the first command.
    launcher.distance = 3.5;
    w.selectAll();
    w.act(A::ActInsetExpansion)->trigger();
    QCOMPARE(launcher.expandTitle, QStringLiteral("Inset Expansion"));
    // Both commands share one dialog and differ in this flag and the title: Expand asks without
    // the inward choice, Inset Expansion with it.
    QVERIFY(launcher.inward);
    QCOMPARE(w.view()->partialExpandDistance(), 3.5);
}

// The selection is tested before the dialog opens. Opening a design selects nothing, so each of
// the three commands gives one warning and the launcher is never asked.
void tst_MainFrameActions::commandsWithoutSelectionOpenNothing()
{
    Window w;
    ScriptedLauncher launcher;
    DialogLauncher::Override inUse(launcher);
    w.openDesign(kDesign);
    for (A id : { A::ActScale, A::ActExpand, A::ActInsetExpansion })
        w.act(id)->trigger();
    QCOMPARE(launcher.asked, 0);
    QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Warning), 3);
    QCOMPARE(w.prompt.messages.first().text, QStringLiteral("No selected pieces!"));
}

void tst_MainFrameActions::canvasSettings()
{
    Window w;
    ScriptedLauncher launcher;
    DialogLauncher::Override inUse(launcher);
    w.frame->resize(1000, 700);
    // Both views are kept by pointer. The tab widget goes on holding them, since no tab is closed
    // during the test.
    CSVGView *first = w.view();
    w.frame->fileNew();
    CSVGView *second = w.view();
    // Taken from the first view but also compared with the page of the second: both are new
    // designs that start with the same canvas.
    const QRectF before = first->document().canvasRect();

    const double zoom = second->transform().m11();
    w.act(A::ActCanvas)->trigger(); // cancelled: the page is applied again
    QCOMPARE(w.frame->pageRect(), before);
    // Applying the page again leaves a trace in the zoom, a factor of 1.0001. That factor is how
    // the test can tell a reapplied page from a cancel that did nothing.
    QVERIFY(qFuzzyCompare(second->transform().m11(), zoom * 1.0001));

    launcher.canvas = QSizeF(2000, 1000);
    w.act(A::ActCanvas)->trigger();
    QCOMPARE(w.frame->pageRect(), QRectF(0, 0, 2000, 1000));
    QCOMPARE(second->document().canvasRect(), QRectF(0, 0, 2000, 1000));
    QCOMPARE(first->document().canvasRect(), before); // only the current view
}

void tst_MainFrameActions::displayFlags()
{
    Window w;
    CSVGDocument &document = w.view()->document();
    QSignalSpy state(&document, &CSVGDocument::stateChanged);
    // Color and Note start out hidden, as visibility() checks, so they are shown first and then
    // triggered as a user would do it.
    w.act(A::ActColor)->setVisible(true);
    w.act(A::ActColor)->trigger();
    QVERIFY(document.isPositionColor());
    w.act(A::ActNote)->setVisible(true);
    w.act(A::ActNote)->trigger();
    QVERIFY(document.isShowComment());
    // One stateChanged for each of the two commands. It is counted before the third trigger, which
    // only checks that Note switches back off.
    QCOMPARE(state.count(), 2);
    w.act(A::ActNote)->trigger();
    QVERIFY(!document.isShowComment());
}

void tst_MainFrameActions::buttonWidths()
{
    // The yardstick is the width of one Chinese character in the application font, so the limits
    // scale with the font. With a character 12 pixels wide, 8 * g asks for at least 96 pixels in
    // English and 5.5 * g for 66 in Chinese.
    const int g = QFontMetrics(QApplication::font()).horizontalAdvance(QChar(0x5FAE));
    // With a zero width the limits built on g would pass for any button.
    QVERIFY(g > 0);
    Window w;
    // widgetForAction() returns null for an action that is not in the bar, so each call has to
    // name the bar that really holds the action.
    const auto widthOf = [&](CMainFrame::Bar bar, A id) {
        return w.frame->toolBar(bar)->widgetForAction(w.act(id))->width();
    };
    // One width for all of rows 3 and 4, never below the layout's.
    const int rows = widthOf(CMainFrame::Row3, A::ActCutting);
    // Buttons of one width keep the rows aligned, so the checks below compare buttons from both
    // rows with this one and not with a number.
    QVERIFY(rows >= int(8 * g));
    QCOMPARE(widthOf(CMainFrame::Row4, A::ActBottom), rows);
    QCOMPARE(widthOf(CMainFrame::Row3, A::ActSeparationLine), rows);
    QVERIFY(widthOf(CMainFrame::Row1, A::ActShare) >= 50);
    QCOMPARE(widthOf(CMainFrame::Row2, A::ActSave), widthOf(CMainFrame::Row1, A::ActShare));
    QVERIFY(widthOf(CMainFrame::LeftBar, A::ActPen) >= 100);
    QCOMPARE(widthOf(CMainFrame::LeftBar, A::ActModelAlbum),
             widthOf(CMainFrame::LeftBar, A::ActPen));
    QCOMPARE(w.frame->leftGroup()->width(), 125);
    QVERIFY(w.frame->toolBar(CMainFrame::LeftBar)->minimumWidth() >= 131);

    // Changed on the same window, so the widths must be worked out again and not only when the
    // window is built.
    w.frame->changeLanguage(QStringLiteral("zh_CN"));
    QVERIFY(widthOf(CMainFrame::Row3, A::ActCutting) >= int(5.5 * g));
    QVERIFY(widthOf(CMainFrame::Row1, A::ActShare) >= 50);
}

void tst_MainFrameActions::labelsFitTheirButtons_data()
{
    // The translation table and the program's language code are separate settings. The last row
    // lets them disagree: the texts stay English while the layout is told Chinese, so long labels
    // meet the widths chosen for short ones.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("cutting");
    QTest::newRow("English") << "English"
                             << "en"
                             << "Cutting";
    QTest::newRow("Chinese") << QStringLiteral("简体中文") << "zh_cn" << QStringLiteral("切割");
    // Chinese chosen while the texts are still English.
    QTest::newRow("English texts, Chinese code") << "English"
                                                 << "zh_cn"
                                                 << "Cutting";
}

void tst_MainFrameActions::labelsFitTheirButtons()
{
    QFETCH(QString, table);
    QFETCH(QString, code);
    QFETCH(QString, cutting);
    // Declared before the window, so it outlives it. A QTranslator removes itself from the
    // application when destroyed, so the next row starts without it.
    Trans trans;
    trans.loadFolder(QStringLiteral(ZORBIX_PROGRAM_TRANSLATIONS));
    // Without the language files the Chinese row would have no texts to measure, so the test stops
    // here with a clear reason.
    QVERIFY2(trans.languages().contains(QStringLiteral("简体中文")), "no shipped language files");
    QCoreApplication::installTranslator(&trans);
    trans.setCurrentLang(table);
    Window w;
    // As the sign-in page does: the table first, then the program's language;
    // then the rights of a user who may use everything.
    w.frame->changeLanguage(code);
    // Confirms that the table took effect before anything is measured; otherwise the widths would
    // be checked against the wrong labels.
    QCOMPARE(w.act(A::ActCutting)->text(), cutting);
    w.frame->applyUserRights(
        "{\"code\":1,\"data\":{\"userinfo\":{\"report_auth\":1,\"openimg_auth\":1,"
        "\"vector_auth\":1,\"color_auth\":1,\"share_auth\":1,\"note_auth\":1}}}");
    w.frame->resize(1920, 1000);
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));

    for (CMainFrame::Bar bar : { CMainFrame::Row1, CMainFrame::Row2, CMainFrame::Row3,
                                 CMainFrame::Row4, CMainFrame::LeftBar }) {
        QToolBar *toolBar = w.frame->toolBar(bar);
        for (QAction *action : toolBar->actions()) {
            auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(action));
            // Widgets that are not tool buttons have no label to check, and hidden actions take no
            // space.
            if (!button || !action->isVisible())
                continue;
            // Rows 1 and 2 share a group of fixed width: none may be pushed out of it.
            if (bar == CMainFrame::Row1 || bar == CMainFrame::Row2)
                QVERIFY2(button->isVisible(), qPrintable(button->text()));
            // The style draws the label inside the frame and elides what does not fit.
            QStyleOptionToolButton option;
            // The style reads the state and font of the button from the option, so it is filled
            // from the button before the metric is asked for.
            option.initFrom(button);
            // The frame takes its width on both sides: a button of 100 pixels with a frame of 2
            // leaves 96 for the label.
            const int room = button->width()
                - 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
            const QFontMetrics metrics(button->font());
            // A label may be broken over several lines. Each line has to fit by itself, so the
            // widest decides and not the sum.
            for (const QString &line : button->text().split(QLatin1Char('\n')))
                QVERIFY2(metrics.horizontalAdvance(line) <= room,
                         qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3")
                                        .arg(line)
                                        .arg(metrics.horizontalAdvance(line))
                                        .arg(room)));
        }
    }
}

void tst_MainFrameActions::everyActionReachableAtStartSize_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QSize>(
        "window"); // the editor's window; the editor lies below its 80-pixel strip

    // Two window sizes in two languages give four rows. Less the 80-pixel strip, the editor gets
    // 1350 by 670 or 1024 by 620.
    for (const QSize &window : { QSize(1350, 750), QSize(1024, 700) }) {
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        QTest::newRow(qPrintable(QStringLiteral("English, ") + size)) << "English"
                                                                      << "en" << window;
        QTest::newRow(qPrintable(QStringLiteral("Chinese, ") + size))
            << QStringLiteral("简体中文") << "zh_cn" << window;
    }
}

void tst_MainFrameActions::everyActionReachableAtStartSize()
{
    QFETCH(QString, table);
    QFETCH(QString, code);
    QFETCH(QSize, window);
    Trans trans;
    trans.loadFolder(QStringLiteral(ZORBIX_PROGRAM_TRANSLATIONS));
    QCoreApplication::installTranslator(&trans);
    trans.setCurrentLang(table);
    // As the shell places it (the window outlives the editor it holds).
    QWidget container;
    // Built after the container and so destroyed before it. The frame then leaves its parent while
    // that still exists, and the container never deletes a widget that the unique_ptr owns.
    Window w;
    w.frame->changeLanguage(code);
    w.frame->applyUserRights(
        "{\"code\":1,\"data\":{\"userinfo\":{\"report_auth\":1,\"openimg_auth\":1,"
        "\"vector_auth\":1,\"color_auth\":1,\"share_auth\":1,\"note_auth\":1}}}");
    container.resize(window);
    // Setting a parent turns the main window into an embedded child, so the geometry on the next
    // line is relative to the container and not to the screen.
    w.frame->setParent(&container);
    w.frame->setGeometry(0, 80, window.width(), window.height() - 80);
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));
    // Delivers layout requests that are still queued, so the positions read below are final.
    QCoreApplication::sendPostedEvents();

    // A widget counts as shown only if it lies completely inside the container; a button cut off
    // at the edge does not. Null is accepted and means not shown, as for an action without a
    // widget.
    const auto shown = [&](const QWidget *widget) {
        return widget && widget->isVisibleTo(&container)
            && container.rect().contains(
                QRect(widget->mapTo(&container, QPoint()), widget->size()));
    };
    // Each action shows a button inside the window, or its tool bar's overflow
    // button does: a menu that lists it, or (in the main window) a press that
    // opens the bar to full size.
    QStringList unreachable;
    for (CMainFrame::Bar bar : { CMainFrame::Row1, CMainFrame::Row2, CMainFrame::Row3,
                                 CMainFrame::Row4, CMainFrame::LeftBar }) {
        QToolBar *toolBar = w.frame->toolBar(bar);
        // This is the object name Qt gives the extension button of a QToolBar. The bar shows that
        // button when its actions do not fit.
        auto *overflow = toolBar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        const bool overflowShown = overflow && overflow->isEnabled() && shown(overflow);
        for (QAction *action : toolBar->actions()) {
            // Hidden actions and separators need no button, and an action already shown needs no
            // way round through the overflow.
            if (!action->isVisible() || action->isSeparator()
                || shown(toolBar->widgetForAction(action)))
                continue;
            if (overflowShown && overflow->menu()) {
                if (overflow->menu()->actions().contains(action))
                    continue;
            } else if (overflowShown) {
                QTest::mouseClick(overflow, Qt::LeftButton);
                // The bar may open with an animation.
                QDeadlineTimer deadline(3000);
                // Polls in steps of 20 ms and gives up after 3 seconds, so a bar that never opens
                // makes the action unreachable and does not hang the test.
                while (!shown(toolBar->widgetForAction(action)) && !deadline.hasExpired())
                    QTest::qWait(20);
                // Read before the second press, which closes the bar again so that the next action
                // starts from the collapsed state.
                const bool opened = shown(toolBar->widgetForAction(action));
                QTest::mouseClick(overflow, Qt::LeftButton);
                if (opened)
                    continue;
            }
            // Collected and reported together, so one run names every action that cannot be
            // reached.
            unreachable << action->text();
        }
    }
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral(", "))));
}

void tst_MainFrameActions::languageTwiceKeepsTextsAndWidths()
{
    Window w;
    // Holds the text of every action and the width of one button, so a second language change that
    // added to a text or kept widening the button would show as a difference.
    const auto snapshot = [&] {
        QStringList state;
        for (int id = 0; id < CMainFrame::ActionCount; ++id)
            state << w.act(A(id))->text();
        state << QString::number(
            w.frame->toolBar(CMainFrame::Row3)->widgetForAction(w.act(A::ActCutting))->width());
        return state;
    };
    w.frame->changeLanguage(QStringLiteral("en"));
    const QStringList once = snapshot();
    w.frame->changeLanguage(QStringLiteral("en"));
    QCOMPARE(snapshot(), once);
    // The three texts that differ after a language change.
    QCOMPARE(w.act(A::ActSupperNesting)->text(), QStringLiteral("Vidur Adevira"));
    QCOMPARE(w.act(A::ActAlignLeftTop)->text(), QStringLiteral("Left Top"));
    QCOMPARE(w.act(A::Act3DImaging)->text(), QStringLiteral("3D Imaging"));
    QCOMPARE(w.act(A::ActAlignTop)->text(), QStringLiteral("Align Top"));

    // A language change event sets the texts again too.
    w.act(A::ActSave)->setText(QStringLiteral("stale"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent() handles the event before it returns, so the text can be read straight away.
    QApplication::sendEvent(w.frame.get(), &change);
    QCOMPARE(w.act(A::ActSave)->text(), QStringLiteral("Save"));
}

void tst_MainFrameActions::shortcuts()
{
    Window w;
    w.frame->show();
    // Qt matches shortcuts in the active window, so being shown is not enough before a key is
    // sent.
    QVERIFY(QTest::qWaitForWindowActive(w.frame.get()));
    QSignalSpy pasted(w.act(A::ActPaste), &QAction::triggered);
    QTest::keyClick(w.frame.get(), Qt::Key_V, Qt::ControlModifier);
    // Exactly one trigger also shows that the key is not shared: for an ambiguous shortcut Qt does
    // not trigger the action.
    QCOMPARE(pasted.count(), 1);
    QTest::keyClick(w.frame.get(), Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q closes the window without a scripted answer, since no tab holds a nesting job that
    // would raise a question.
    QVERIFY(!w.frame->isVisible());
}

ZORBIX_APP_TEST_MAIN(tst_MainFrameActions)
#include "tst_mainframeactions.moc"
