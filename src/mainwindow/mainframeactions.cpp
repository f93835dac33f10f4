// The editor's actions, tool bars and menus, and the states they show.
#include "mainwindow/mainframe.h"

#include "canvas/svgview.h"
#include "dialogs/toolbuttoncolormenu.h"
#include "dialogs/toolbuttoncomboxmenu.h"
#include "mainwindow/actionicons.h"
#include "model/svgconfig.h"
#include "services/svgapplication.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One row describes one action as plain data, so adding a command starts with adding a row.
// buildActions turns each row into a QAction stored in m_actions under its id. retranslateActions
// walks the same rows again to renew the texts. Icon, shortcut and checkable state are read only
// when the action is built.
struct ActionRow
{
    // Index into m_actions. Storage goes by this value and not by the row's position, so each id
    // may appear only once in the table.
    CMainFrame::Action id;
    // The untranslated source text. It is the key that tr() looks up, so changing it here loses
    // the existing translations until they are updated too.
    const char *text;
    // The text set again on a language change, when it differs from text.
    const char *laterText;
    // Must not be null: buildActions reads the first character to tell whether there is an icon.
    const char *icon; // under ":/images/"; empty for none
    // Standard keys only; UnknownKey means that the row brings no shortcut. A key outside the
    // standard set has to be assigned by hand in buildActions, as for ActQuit.
    QKeySequence::StandardKey key;
    // Checkable actions toggle when triggered, and their slots in buildActions mostly take the new
    // state as a bool.
    bool checkable;
    // Texts that a language change leaves as they were built.
    bool keepsText;
};

// Only marks the literal for the translation tools and leaves it unchanged, so the table holds
// source texts and the real lookup waits for tr() at run time. The context has to be "CMainFrame",
// the one that tr() uses inside that class, or the lookup would find nothing.
#define TR(text) QT_TRANSLATE_NOOP("CMainFrame", text)
constexpr auto None = QKeySequence::UnknownKey;

// The action table, in the order of the actions.
const ActionRow kActions[] = {
    { CMainFrame::ActImport, TR("Import"), nullptr, "fileopen.png", QKeySequence::Open, false,
      false },
    { CMainFrame::ActExport, TR("Export"), nullptr, "fileexp.png", None, false, false },
    { CMainFrame::ActImportFile, TR("Import File"), nullptr, "fileopen.png", None, false, false },
    { CMainFrame::ActShare, TR("Share"), nullptr, "share.png", None, false, false },
    { CMainFrame::ActSave, TR("Save"), nullptr, "filesave.png", QKeySequence::Save, false, false },
    { CMainFrame::ActCutting, TR("Cutting"), nullptr, "plotter.png", None, false, false },
    { CMainFrame::ActPrinting, TR("Printing"), nullptr, "print.png", QKeySequence::Print, false,
      false },
    { CMainFrame::ActCanvas, TR("Canvas"), nullptr, "canvas.png", None, false, false },
    { CMainFrame::ActUndo, TR("Undo"), nullptr, "editundo.png", QKeySequence::Undo, false, false },
    { CMainFrame::ActRedo, TR("Redo"), nullptr, "editredo.png", QKeySequence::Redo, false, false },
    { CMainFrame::ActDelete, TR("Delete"), nullptr, "delete.png", QKeySequence::Delete, false,
      false },
    { CMainFrame::ActClear, TR("Clear"), nullptr, "editclear.png", None, false, false },
    { CMainFrame::ActCopy, TR("Copy"), nullptr, "editcopy.png", QKeySequence::Copy, false, false },
    { CMainFrame::ActPaste, TR("Paste"), nullptr, "editpaste.png", QKeySequence::Paste, false,
      false },
    { CMainFrame::ActLine, TR("Line"), nullptr, "drawline.png", None, false, false },
    { CMainFrame::ActRectangle, TR("Rectangle"), nullptr, "drawrect.png", None, false, false },
    { CMainFrame::ActCircle, TR("Circle"), nullptr, "drawcircle.png", None, false, false },
    { CMainFrame::ActEllipse, TR("Ellipse"), nullptr, "drawellipse.png", None, false, false },
    { CMainFrame::ActPolyline, TR("Polyline"), nullptr, "drawpolyline.png", None, false, false },
    { CMainFrame::ActPolygon, TR("Polygon"), nullptr, "drawpolygon.png", None, false, false },
    { CMainFrame::ActPen, TR("Pen"), nullptr, "drawpath.png", None, false, false },
    { CMainFrame::ActText, TR("Text"), nullptr, "drawtext.png", None, false, false },
    { CMainFrame::ActImage, TR("Image"), nullptr, "drawimage.png", None, false, false },
    { CMainFrame::ActPrintImage, TR("Print Image"), nullptr, "printimage.png", None, false, false },
    { CMainFrame::ActProjection, TR("Projection"), nullptr, "template.png", None, false, false },
    { CMainFrame::ActAddNode, TR("Add Node"), nullptr, "addpoint.png", None, false, false },
    { CMainFrame::ActDelFeature, TR("Del Feature"), nullptr, "del_feature.png", None, false,
      false },
    { CMainFrame::ActOrientation, TR("Orientation"), nullptr, "orientation.png", None, true,
      false },
    { CMainFrame::ActMovePoint, TR("Move Point"), nullptr, "movepoint.png", None, false, false },
    { CMainFrame::ActExpand, TR("Expand"), nullptr, "expandall.png", None, false, false },
    { CMainFrame::ActScale, TR("Scale"), nullptr, "scale.png", None, false, false },
    { CMainFrame::ActAlignLeftTop, TR("Align Left Top"), TR("Left Top"), "lefttop.png", None, false,
      false },
    { CMainFrame::ActBottom, TR("Bottom"), nullptr, "leftbottom.png", None, false, false },
    { CMainFrame::ActUnion, TR("Union"), nullptr, "merge.png", None, false, false },
    { CMainFrame::ActAutoGroup, TR("AutoGroup"), nullptr, "autogroup.png", None, false, true },
    { CMainFrame::ActUngroup, TR("Ungroup"), nullptr, "ungroup.png", None, false, false },
    { CMainFrame::ActRefresh, TR("Refresh"), nullptr, "refresh.png", None, false, false },
    { CMainFrame::ActDelNode, TR("Del Node"), nullptr, "delpoints.png", None, false, false },
    { CMainFrame::ActFillComment, TR("Fill Comment"), nullptr, "fillcolor.png", None, true, false },
    { CMainFrame::Act3DImaging, TR("3D Imaging System"), TR("3D Imaging"), "ImageContour.png", None,
      false, false },
    { CMainFrame::ActVectorEngine, TR("Vector Engine"), nullptr, "vectorengine.png", None, false,
      false },
    { CMainFrame::ActCropping, TR("Cropping"), nullptr, "cut_curve.png", None, false, false },
    { CMainFrame::ActSplit, TR("Split"), nullptr, "split.png", None, false, false },
    { CMainFrame::ActInsetExpansion, TR("Inset Expansion"), nullptr, "expandsome.png", None, false,
      false },
    { CMainFrame::ActMirror, TR("Mirror"), nullptr, "mirror.png", None, false, false },
    { CMainFrame::ActCombine, TR("Combine"), nullptr, "group.png", None, false, false },
    { CMainFrame::ActAlignTop, TR("Align Top"), nullptr, "aligntop.png", None, false, true },
    { CMainFrame::ActAlignBottom, TR("Align Bottom"), nullptr, "alignbottom.png", None, false,
      true },
    { CMainFrame::ActAlignLeft, TR("Align Left"), nullptr, "alignleft.png", None, false, true },
    { CMainFrame::ActAlignRight, TR("Align Right"), nullptr, "alignright.png", None, false, true },
    { CMainFrame::ActAlignVertically, TR("Align Vertically"), nullptr, "alignmidver.png", None,
      false, true },
    { CMainFrame::ActAlignHorizontal, TR("Align Horizontal"), nullptr, "alignmidhor.png", None,
      false, true },
    { CMainFrame::ActHorizontalSpacing, TR("Consistent Horizontal Spacing"), nullptr,
      "alignsamespacehor.png", None, false, true },
    { CMainFrame::ActVerticalSpacing, TR("Consistent Vertical Spacing"), nullptr,
      "alignsamespacever.png", None, false, true },
    { CMainFrame::ActSameWidth, TR("Consistent Width"), nullptr, "alignsamewidth.png", None, false,
      true },
    { CMainFrame::ActSameHeight, TR("Consistent Height"), nullptr, "alignsameheight.png", None,
      false, true },
    { CMainFrame::ActSameSize, TR("Consistent Size"), nullptr, "alignsamesize.png", None, false,
      true },
    { CMainFrame::ActColor, TR("Color"), nullptr, "color.png", None, true, false },
    { CMainFrame::ActNote, TR("Note"), nullptr, "note.png", None, true, false },
    { CMainFrame::ActBold, TR("Bold"), nullptr, "textbold.png", None, false, false },
    { CMainFrame::ActItalics, TR("Italics"), nullptr, "textitalic.png", None, false, false },
    { CMainFrame::ActUnderline, TR("Underline"), nullptr, "textunder.png", None, false, false },
    { CMainFrame::ActShowRule, TR("Show Rule"), nullptr, "showrule.png", None, false, true },
    { CMainFrame::ActShowGrid, TR("Show Grid"), nullptr, "showgrid.png", None, false, true },
    { CMainFrame::ActLock, TR("Lock"), nullptr, "lock.png", None, false, true },
    { CMainFrame::ActUnlock, TR("Unlock"), nullptr, "unlock.png", None, false, true },
    { CMainFrame::ActMeasure, TR("Measure"), nullptr, "ruler.png", None, false, false },
    { CMainFrame::ActCancelMeasure, TR("Cancel Measure"), nullptr, "del_ruler.png", None, false,
      false },
    { CMainFrame::ActSupperNesting, TR("Supper Nesting"), TR("Vidur Adevira"), "vavozaraz.png",
      None, false, false },
    { CMainFrame::ActSeparationLine, TR("Separation Line"), nullptr, "tearline.png", None, true,
      false },
    { CMainFrame::ActModelAlbum, TR("Model Album"), nullptr, "modelalbum.png", None, true, false },
    { CMainFrame::ActQuit, TR("Quit"), nullptr, "", None, false, true },
};
#undef TR

// This compares counts only. Two rows with the same id would still compile if another id were left
// out; the later row would then replace the earlier action in m_actions, and the missing id would
// get none.
static_assert(sizeof(kActions) / sizeof(kActions[0]) == CMainFrame::ActionCount,
              "one row per action");

// Created invisible; the user rights show some of them later.
constexpr CMainFrame::Action kInvisibleAtStart[]
    = { CMainFrame::ActEllipse,      CMainFrame::ActLine,       CMainFrame::ActPolyline,
        CMainFrame::ActPolygon,      CMainFrame::ActPrintImage, CMainFrame::ActAlignLeftTop,
        CMainFrame::ActAutoGroup,    CMainFrame::ActImportFile, CMainFrame::Act3DImaging,
        CMainFrame::ActVectorEngine, CMainFrame::ActColor,      CMainFrame::ActNote };

// Invisible for good.
constexpr CMainFrame::Action kHidden[] = { CMainFrame::ActImport, CMainFrame::ActExport,
                                           CMainFrame::ActPrinting, CMainFrame::ActFillComment };

// What updateActions disables without a view and enables with one.
constexpr CMainFrame::Action kViewActions[] = {
    CMainFrame::ActSave,
    CMainFrame::ActCutting,
    CMainFrame::ActPrinting,
    CMainFrame::ActUndo,
    CMainFrame::ActRedo,
    CMainFrame::ActCopy,
    CMainFrame::ActPaste,
    CMainFrame::ActLine,
    CMainFrame::ActRectangle,
    CMainFrame::ActCircle,
    CMainFrame::ActEllipse,
    CMainFrame::ActPolyline,
    CMainFrame::ActPolygon,
    CMainFrame::ActPen,
    CMainFrame::ActText,
    CMainFrame::ActImage,
    CMainFrame::ActPrintImage,
    CMainFrame::ActProjection,
    CMainFrame::ActAddNode,
    CMainFrame::ActExpand,
    CMainFrame::ActScale,
    CMainFrame::ActBottom,
    CMainFrame::ActUnion,
    CMainFrame::ActAutoGroup,
    CMainFrame::ActUngroup,
    CMainFrame::ActRefresh,
    CMainFrame::ActDelNode,
    CMainFrame::ActFillComment,
    CMainFrame::ActColor,
    CMainFrame::ActNote,
    CMainFrame::ActCropping,
    CMainFrame::ActSplit,
    CMainFrame::ActInsetExpansion,
    CMainFrame::ActMirror,
    CMainFrame::ActCombine,
    CMainFrame::ActAlignTop,
    CMainFrame::ActAlignBottom,
    CMainFrame::ActAlignLeft,
    CMainFrame::ActAlignRight,
    CMainFrame::ActAlignVertically,
    CMainFrame::ActAlignHorizontal,
    CMainFrame::ActHorizontalSpacing,
    CMainFrame::ActVerticalSpacing,
    CMainFrame::ActSameWidth,
    CMainFrame::ActSameHeight,
    CMainFrame::ActSameSize,
    CMainFrame::ActBold,
    CMainFrame::ActItalics,
    CMainFrame::ActUnderline,
    CMainFrame::ActShowRule,
    CMainFrame::ActShowGrid,
    CMainFrame::ActLock,
    CMainFrame::ActUnlock,
    CMainFrame::ActMeasure,
    CMainFrame::ActCancelMeasure,
    CMainFrame::ActSupperNesting,
    CMainFrame::ActSeparationLine,
    CMainFrame::ActModelAlbum,
};

// Shared by makeRow and the left tool bar. Without gaps between the buttons, a row's width follows
// from the fixed button widths that resizeToolButtons sets.
const QString kRowStyle = QStringLiteral("QToolBar { spacing: 0px; }");

// "LeftToolBarWidth", read once for the life of the process.
int leftToolBarWidth()
{
    // Read on the first call, so the configuration has to be available before the tool bars are
    // built. A later change to the setting has no effect until the next start. A value that is not
    // a number gives 0.
    static const int width = CSVGConfig::value(QStringLiteral("LeftToolBarWidth")).toInt();
    return width;
}

// Returns the width a button needs to show its text uncut; resizeToolButtons takes the largest of
// these for a group. With lines of 40 and 56 pixels, a frame of 2 and a space of 4, the result is
// 56 + 2 * 2 + 4 = 64.
int labelWidth(const QToolButton &button)
{
    // The style draws the label inside the button's frame and elides it when
    // it is wider; half a space on each side keeps it off the edges.
    QStyleOptionToolButton option;
    // Fills the option with the button's own state, so that the style answers for this button and
    // not for a default one.
    option.initFrom(&button);
    const int frame = button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
    const QFontMetrics metrics(button.font());
    int text = 0;
    // A text may hold line breaks, and then only its widest line counts. An empty text gives one
    // empty line and so a text width of 0.
    for (const QString &line : button.text().split(QLatin1Char('\n')))
        text = std::max(text, metrics.horizontalAdvance(line));
    // The frame is counted once for each side, and the one space is the two halves at the edges.
    return text + 2 * frame + metrics.horizontalAdvance(QLatin1Char(' '));
}

} // namespace

// Maps a dash type number to its pattern text. Numbers 1 to 14 give a pattern, for example 2 gives
// "4 4" and 14 gives "1 2". Every other number, 0 and negative ones included, gives a null string.
QString CMainFrame::dashText(int index)
{
    // Entry 0 is a filler that lets the type number serve directly as the index.
    static const char *const dashes[]
        = { "",      "18 8 10 10",  "4 4",        "12 5 5 5 8 8", "12 5 5 5 5 5 8 8",
            "18 28", "18 10 10 10", "18 6 14 14", "12 12 8 8",    "14 8 14 8",
            "10 12", "10 8",        "4 2",        "2 3",          "1 2" };
    // The upper bound is written by hand and has to stay the last index of the array: 15 entries,
    // so 14. A new pattern needs both changed, since a bound past the end would read outside the
    // array.
    if (index < 1 || index > 14)
        return QString();
    return QString::fromLatin1(dashes[index]);
}

// Builds the actions from kActions, adjusts the few that need more than a row can say, and
// connects their slots. It has to run before buildToolBars, which puts these same objects on the
// bars and in the menus. A new row in the table gives an action that does nothing until it is
// connected.
void CMainFrame::buildActions()
{
    initActionIcons();
    for (const ActionRow &row : kActions) {
        // The text is translated into the language active now. The window is the parent and so
        // owns the action; the bars and menus only refer to it.
        auto *action = new QAction(tr(row.text), this);
        if (row.icon[0] != '\0')
            action->setIcon(QIcon(QStringLiteral(":/images/") + QLatin1String(row.icon)));
        // The StandardKey form of setShortcuts takes all the bindings the platform has for that
        // key, so one command may answer to several key combinations.
        if (row.key != QKeySequence::UnknownKey)
            action->setShortcuts(row.key);
        action->setCheckable(row.checkable);
        // updateActions takes a filled ActSave entry as the sign that the actions exist, so the
        // entries must be null until this loop has run.
        m_actions[row.id] = action;
    }
    m_actions[ActExport]->setPriority(QAction::LowPriority);
    m_actions[ActQuit]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Setting the font on the action carries over to the widgets that show it, so the labels of
    // bold, italics and underline appear in the style they stand for.
    QFont bold = m_actions[ActBold]->font();
    bold.setWeight(75);
    m_actions[ActBold]->setFont(bold);
    QFont italic = m_actions[ActItalics]->font();
    italic.setItalic(true);
    m_actions[ActItalics]->setFont(italic);
    QFont underline = m_actions[ActUnderline]->font();
    underline.setUnderline(true);
    m_actions[ActUnderline]->setFont(underline);
    // An invisible action keeps its place on its bar but takes no room there, and
    // resizeToolButtons leaves its label out when it looks for the widest one.
    for (Action id : kInvisibleAtStart)
        m_actions[id]->setVisible(false);
    // These actions are only gathered here; the loop leaves their visibility as it is.
    for (Action id : kHidden)
        m_hiddenActions.append(m_actions[id]);
    // A second pointer to the same object, not another action, so a state set through either one
    // shows in both.
    m_actModelAlbum = m_actions[ActModelAlbum];

    // The commands whose slots come with their own features (cloud save,
    // share codes, nesting, pictures) are connected there.
    const auto on = [this](Action id, void (CMainFrame::*slot)()) {
        // triggered passes a bool, which Qt drops for a slot without parameters.
        connect(m_actions[id], &QAction::triggered, this, slot);
    };
    const auto onChecked = [this](Action id, void (CMainFrame::*slot)(bool)) {
        // triggered comes from the user or from a call of trigger(), not from setChecked. That
        // lets updateActions set the check marks from the document without running these slots.
        connect(m_actions[id], &QAction::triggered, this, slot);
    };
    on(ActImport, &CMainFrame::fileOpen);
    on(ActExport, &CMainFrame::fileSaveAs);
    on(ActCutting, &CMainFrame::filePlot);
    on(ActPrinting, &CMainFrame::filePrint);
    on(ActCanvas, &CMainFrame::canvasSettings);
    on(ActUndo, &CMainFrame::undo);
    on(ActRedo, &CMainFrame::redo);
    on(ActDelete, &CMainFrame::Delete);
    on(ActClear, &CMainFrame::Clear);
    on(ActCopy, &CMainFrame::copy);
    on(ActPaste, &CMainFrame::paste);
    on(ActLine, &CMainFrame::drawline);
    on(ActRectangle, &CMainFrame::drawrect);
    on(ActCircle, &CMainFrame::drawcircle);
    on(ActEllipse, &CMainFrame::drawellipse);
    on(ActPolyline, &CMainFrame::drawpolyline);
    on(ActPolygon, &CMainFrame::drawpolygon);
    on(ActPen, &CMainFrame::drawpath);
    on(ActText, &CMainFrame::drawtext);
    on(ActProjection, &CMainFrame::createTemplate);
    on(ActAddNode, &CMainFrame::arrow);
    on(ActDelFeature, &CMainFrame::DeleteFeature);
    onChecked(ActOrientation, &CMainFrame::Orientation);
    on(ActMovePoint, &CMainFrame::MovePoint);
    // The names cross here: ActExpand runs offset, while ActScale on the next line runs expand.
    on(ActExpand, &CMainFrame::offset);
    on(ActScale, &CMainFrame::expand);
    on(ActAlignLeftTop, &CMainFrame::OnAlignLeftTop);
    on(ActBottom, &CMainFrame::OnAlignLeftBottom);
    on(ActUnion, &CMainFrame::OnMergeShapes);
    on(ActAutoGroup, &CMainFrame::OnAutoGroup);
    on(ActUngroup, &CMainFrame::OnUnGroup);
    on(ActRefresh, &CMainFrame::OnRepairData);
    on(ActDelNode, &CMainFrame::DeletePoint);
    // Shares its slot with ActColor further down. Both stand for the same document flag, and
    // updateActions gives both the same check mark.
    onChecked(ActFillComment, &CMainFrame::OnPositionColor);
    on(ActCropping, &CMainFrame::CutCurve);
    on(ActSplit, &CMainFrame::SplitShape);
    on(ActInsetExpansion, &CMainFrame::PartialExpand);
    on(ActMirror, &CMainFrame::mirrorright);
    on(ActCombine, &CMainFrame::OnGroup);
    on(ActAlignTop, &CMainFrame::aligntop);
    on(ActAlignBottom, &CMainFrame::alignbottom);
    on(ActAlignLeft, &CMainFrame::alignleft);
    on(ActAlignRight, &CMainFrame::alignright);
    on(ActAlignVertically, &CMainFrame::alignverline);
    on(ActAlignHorizontal, &CMainFrame::alignhorline);
    on(ActHorizontalSpacing, &CMainFrame::alignhorspace);
    on(ActVerticalSpacing, &CMainFrame::alignverspace);
    on(ActSameWidth, &CMainFrame::alignsamewidth);
    on(ActSameHeight, &CMainFrame::alignsameheight);
    on(ActSameSize, &CMainFrame::alignsamesize);
    onChecked(ActColor, &CMainFrame::OnPositionColor);
    onChecked(ActNote, &CMainFrame::OnComment);
    on(ActBold, &CMainFrame::OntextBold);
    on(ActItalics, &CMainFrame::OntextItalic);
    on(ActUnderline, &CMainFrame::OntextUnderLine);
    on(ActShowRule, &CMainFrame::OnShowRule);
    on(ActShowGrid, &CMainFrame::OnShowGrid);
    on(ActLock, &CMainFrame::OnLock);
    on(ActUnlock, &CMainFrame::OnUnlock);
    on(ActMeasure, &CMainFrame::ruler);
    on(ActCancelMeasure, &CMainFrame::OnCancelRuler);
    onChecked(ActSeparationLine, &CMainFrame::createTearLine);
    onChecked(ActModelAlbum, &CMainFrame::showModelAlbum);
    // Goes through close() and not through quitting the application, so the window gets its close
    // event and can still refuse.
    connect(m_actions[ActQuit], &QAction::triggered, this, &QWidget::close);
}

// Makes a tool bar that lies in the layout of a plain widget. It is not handed to addToolBar, so
// the main window does not dock it; this is how two rows can be stacked inside the one file tool
// bar.
QToolBar *CMainFrame::makeRow(QWidget *parent)
{
    auto *row = new QToolBar(parent);
    // With the label under the icon, the button's width has to cover the text. That is why
    // resizeToolButtons works from label widths.
    row->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    row->setMovable(false);
    row->setStyleSheet(kRowStyle);
    return row;
}

// Places the actions on the bars and in the menus, and creates the font, line and color controls.
// Everything appears in the order it is added, so moving a call moves the button. The actions are
// shared between the bars and the menus, so enabling or checking one shows in every place it
// stands.
void CMainFrame::buildToolBars()
{
    const int leftWidth = leftToolBarWidth();

    // File tool bar: rows 1 and 2, the size group, rows 3 and 4.
    m_fileToolBar = addToolBar(tr("File"));
    // QMainWindow::saveState and restoreState tell tool bars apart by object name, so a changed
    // name no longer matches a saved layout.
    m_fileToolBar->setObjectName(QStringLiteral("fileToolBar"));
    m_fileToolBar->setMovable(false);
    m_leftGroup = new QWidget(m_fileToolBar);
    // Fixed to the configured width, which also sets the minimum width of the left tool bar below
    // and the starting width of the buttons in resizeToolButtons.
    m_leftGroup->setFixedWidth(leftWidth);
    auto *leftRows = new QVBoxLayout(m_leftGroup);
    leftRows->setContentsMargins(0, 0, 0, 0);
    leftRows->setSpacing(0);
    m_bars[Row1] = makeRow(m_leftGroup);
    m_bars[Row2] = makeRow(m_leftGroup);
    leftRows->addWidget(m_bars[Row1]);
    leftRows->addWidget(m_bars[Row2]);
    m_fileToolBar->addWidget(m_leftGroup);
    m_fileToolBar->addSeparator();
    QMenu *importMenu = menuBar()->addMenu(tr("Import"));
    // Rows 1 and 2 are filled in pairs that stand one above the other: ActImport over ActExport,
    // ActShare over ActSave and, further down, ActColor over ActNote. An action added to one row
    // alone shifts the pairs after it.
    m_bars[Row1]->addAction(m_actions[ActImport]);
    importMenu->addAction(m_actions[ActImport]);
    m_bars[Row2]->addAction(m_actions[ActExport]);
    importMenu->addAction(m_actions[ActExport]);
    importMenu->addSeparator();
    m_bars[Row1]->addAction(m_actions[ActShare]);
    importMenu->addAction(m_actions[ActShare]);
    m_bars[Row2]->addAction(m_actions[ActSave]);
    importMenu->addAction(m_actions[ActSave]);
    importMenu->addSeparator();

    // Has to be called between the left and the right group, because the file tool bar lines up
    // its widgets in the order they are added.
    buildFileToolBar(); // the size group

    auto *rightGroup = new QWidget(m_fileToolBar);
    auto *rightRows = new QVBoxLayout(rightGroup);
    rightRows->setContentsMargins(0, 0, 0, 0);
    rightRows->setSpacing(0);
    m_bars[Row3] = makeRow(rightGroup);
    m_bars[Row4] = makeRow(rightGroup);
    rightRows->addWidget(m_bars[Row3]);
    rightRows->addWidget(m_bars[Row4]);
    m_fileToolBar->addWidget(rightGroup);
    m_fileToolBar->addSeparator();
    // An empty widget that takes up the width left over, so the groups before it stay together at
    // the left.
    auto *spacer = new QWidget(m_fileToolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_fileToolBar->addWidget(spacer);

    for (Action id : { ActCutting, ActPrinting, ActRefresh, ActFillComment, ActCopy, ActDelete,
                       ActMirror, ActUndo, ActRedo, ActMeasure, ActCancelMeasure, ActScale, ActText,
                       ActAlignLeftTop, Act3DImaging, ActVectorEngine })
        m_bars[Row3]->addAction(m_actions[id]);
    importMenu->addAction(m_actions[ActCutting]);
    importMenu->addAction(m_actions[ActPrinting]);
    importMenu->addSeparator();
    for (Action id : { ActBottom, ActSupperNesting, ActDelFeature, ActCombine, ActUngroup, ActSplit,
                       ActUnion, ActOrientation, ActRectangle, ActCircle, ActEllipse, ActImage,
                       ActCanvas, ActImportFile })
        m_bars[Row4]->addAction(m_actions[id]);
    // Added after the loops above, so these buttons stand behind the ones already on their rows.
    m_bars[Row1]->addAction(m_actions[ActColor]);
    m_bars[Row2]->addAction(m_actions[ActNote]);
    m_bars[Row3]->addAction(m_actions[ActSeparationLine]);

    m_bars[LeftBar] = new QToolBar(tr("Edit"), this);
    m_bars[LeftBar]->setObjectName(QStringLiteral("leftToolBar"));
    addToolBar(Qt::LeftToolBarArea, m_bars[LeftBar]);
    m_bars[LeftBar]->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_bars[LeftBar]->setMovable(false);
    m_bars[LeftBar]->setStyleSheet(kRowStyle);
    m_bars[LeftBar]->setMinimumWidth(leftWidth + 6);
    for (Action id : { ActModelAlbum, ActProjection, ActExpand, ActInsetExpansion, ActMovePoint,
                       ActPen, ActCropping, ActDelNode, ActAddNode })
        m_bars[LeftBar]->addAction(m_actions[id]);
    // Added only now so that it closes the menu, after the cutting and printing entries.
    importMenu->addAction(m_actions[ActQuit]);

    QMenu *editMenu = menuBar()->addMenu(tr("Edit"));
    editMenu->addSeparator();
    editMenu->addAction(m_actions[ActClear]);
    editMenu->addSeparator();
    editMenu->addSeparator();
    editMenu->addAction(m_actions[ActPaste]);
    // The menu bar is never shown, so these would not see their shortcuts
    // from there: the window carries them too.
    addAction(m_actions[ActClear]);
    addAction(m_actions[ActPaste]);
    addAction(m_actions[ActQuit]);

    m_bars[DrawBar] = addToolBar(tr("Draw"));
    m_bars[DrawBar]->setObjectName(QStringLiteral("drawToolBar"));
    m_bars[DrawBar]->setMovable(false);
    m_bars[DrawBar]->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (Action id : { ActLine, ActPolyline, ActPolygon })
        m_bars[DrawBar]->addAction(m_actions[id]);
    // These two join rows 3 and 4 last and so stand at their right end. Both start invisible.
    m_bars[Row3]->addAction(m_actions[ActPrintImage]);
    m_bars[Row4]->addAction(m_actions[ActAutoGroup]);

    m_bars[FontBar] = addToolBar(tr("Font"));
    m_bars[FontBar]->setObjectName(QStringLiteral("fontToolBar"));
    m_fontFamilyBox = new QFontComboBox(m_bars[FontBar]);
    m_fontFamilyBox->setFixedWidth(150);
    m_bars[FontBar]->addWidget(m_fontFamilyBox);
    m_fontSizeBox = new QComboBox(m_bars[FontBar]);
    m_fontSizeBox->setObjectName(QStringLiteral("comboSize"));
    m_fontSizeBox->setEditable(true);
    m_fontSizeBox->setFixedWidth(80);
    for (int size : QFontDatabase::standardSizes())
        m_fontSizeBox->addItem(QString::number(size));
    // On an editable box this only fills in the edit text. It does not emit textActivated, so
    // OnFontSize is not called for the default size.
    m_fontSizeBox->setCurrentText(QStringLiteral("24"));
    m_bars[FontBar]->addWidget(m_fontSizeBox);
    for (Action id : { ActBold, ActItalics, ActUnderline })
        m_bars[FontBar]->addAction(m_actions[id]);
    m_textColorButton
        = new CToolButtonColorMenu(CToolButtonColorMenu::TextColor, Qt::blue, m_bars[FontBar]);
    m_textColorButton->setCheckable(false);
    m_bars[FontBar]->addWidget(m_textColorButton);
    // textActivated is emitted only when the user picks an entry. The program can change what the
    // two boxes show without changing the font of any text.
    connect(m_fontFamilyBox, &QComboBox::textActivated, this, &CMainFrame::OnFontFamily);
    connect(m_fontSizeBox, &QComboBox::textActivated, this, &CMainFrame::OnFontSize);
    connect(m_textColorButton, &CToolButtonColorMenu::ColorSelected, this,
            &CMainFrame::OntextColor);
    // Hidden but still in its place in the window's layout, so show() is enough to bring it back.
    // The bars below are taken out of the layout instead.
    m_bars[FontBar]->hide();

    m_bars[AlignBar] = addToolBar(tr("Align"));
    for (Action id : { ActAlignTop, ActAlignBottom, ActAlignLeft, ActAlignRight, ActAlignVertically,
                       ActAlignHorizontal, ActHorizontalSpacing, ActVerticalSpacing, ActSameWidth,
                       ActSameHeight, ActSameSize })
        m_bars[AlignBar]->addAction(m_actions[id]);
    // removeToolBar takes the bar out of the layout and hides it but does not delete it. The
    // pointer in m_bars stays good, and the bar has to be added again before it can be shown. The
    // color, canvas and lock bars are treated the same way.
    removeToolBar(m_bars[AlignBar]);

    m_bars[ColorBar] = addToolBar(tr("Color"));
    m_bars[ColorBar]->setIconSize(QSize(160, 32));
    m_lineWidthButton = new CToolButtonComboxMenu(0, 1, m_bars[ColorBar]);
    m_dashTypeButton = new CToolButtonComboxMenu(1, 0, m_bars[ColorBar]);
    for (CToolButtonComboxMenu *button : { m_lineWidthButton, m_dashTypeButton }) {
        button->setFixedSize(100, 32);
        button->setIconSize(QSize(100, 32));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_bars[ColorBar]->addWidget(button);
    }
    m_strokeColorButton
        = new CToolButtonColorMenu(CToolButtonColorMenu::StrokeColor, Qt::black, m_bars[ColorBar]);
    m_fillColorButton
        = new CToolButtonColorMenu(CToolButtonColorMenu::FillColor, Qt::blue, m_bars[ColorBar]);
    for (CToolButtonColorMenu *button : { m_strokeColorButton, m_fillColorButton }) {
        button->setFixedWidth(40);
        button->setCheckable(false);
        m_bars[ColorBar]->addWidget(button);
    }
    connect(m_lineWidthButton, &CToolButtonComboxMenu::OnSelected, this,
            &CMainFrame::OnStrokeWidth);
    connect(m_dashTypeButton, &CToolButtonComboxMenu::OnSelected, this,
            &CMainFrame::OnStrokeDashType);
    connect(m_strokeColorButton, &CToolButtonColorMenu::ColorSelected, this,
            &CMainFrame::OnStrokeColor);
    connect(m_fillColorButton, &CToolButtonColorMenu::ColorSelected, this,
            &CMainFrame::OnFillColor);
    // A plain fill color arrives through ColorSelected in OnFillColor; the two signals connected
    // here share OnFillUrl instead.
    connect(m_fillColorButton, &CToolButtonColorMenu::colorSelectedRadient, this,
            &CMainFrame::OnFillUrl);
    connect(m_fillColorButton, &CToolButtonColorMenu::colorSelectedPattern, this,
            &CMainFrame::OnFillUrl);
    removeToolBar(m_bars[ColorBar]);

    m_bars[CanvasBar] = addToolBar(tr("Canvas"));
    m_bars[CanvasBar]->addAction(m_actions[ActShowRule]);
    m_bars[CanvasBar]->addAction(m_actions[ActShowGrid]);
    removeToolBar(m_bars[CanvasBar]);

    m_bars[LockBar] = addToolBar(tr("Lock"));
    m_bars[LockBar]->addAction(m_actions[ActLock]);
    m_bars[LockBar]->addAction(m_actions[ActUnlock]);
    removeToolBar(m_bars[LockBar]);

    // Neither action is in kViewActions, so having no view does not disable them. ActCanvas stands
    // on Row4, though, and so still follows the separation line rule in updateActions.
    m_actions[ActShare]->setEnabled(true);
    m_actions[ActCanvas]->setEnabled(true);
}

// Brings the enabled states and check marks into line with the current view. It works in layers:
// first everything in kViewActions goes off, then on again if a view is ready, and last a
// separation line takes most of it away. The layers have to keep this order, since each overrides
// the one before.
void CMainFrame::updateActions()
{
    // Looks at one action only. The boxes and buttons used below come from buildToolBars, so the
    // first call that gets past this test has to come after that.
    if (!m_actions[ActSave])
        return; // still being built
    // Switches the listed actions together with the font, line and color controls, which are
    // widgets without an action and so cannot stand in kViewActions.
    const auto setViewActionsEnabled = [this](bool enabled) {
        for (Action id : kViewActions)
            m_actions[id]->setEnabled(enabled);
        for (QWidget *widget : std::initializer_list<QWidget *> {
                 m_fontFamilyBox, m_fontSizeBox, m_textColorButton, m_lineWidthButton,
                 m_dashTypeButton, m_strokeColorButton, m_fillColorButton })
            widget->setEnabled(enabled);
    };
    // Done before the view is looked at, so that the early return below leaves everything off. The
    // check marks then keep their last state.
    setViewActionsEnabled(false);
    // A tab whose design is still being read offers nothing yet: a save
    // would write the empty design over the file. One waiting for a paste
    // or a text offers nothing until it is in: a command given meanwhile
    // would come before it.
    if (!m_currentView || m_currentView->isBusy())
        return;
    setViewActionsEnabled(true);

    const CSVGDocument &document = m_currentView->document();
    // setChecked emits toggled and changed; the blocker holds both back, because showing the
    // document's state is not a command from the user.
    const auto check = [](QAction *action, bool checked) {
        const QSignalBlocker blocker(action);
        action->setChecked(checked);
    };
    check(m_actions[ActFillComment], document.isPositionColor());
    check(m_actions[ActColor], document.isPositionColor());
    check(m_actions[ActNote], document.isShowComment());
    const bool tearLine = document.hasTearLine();
    check(m_actions[ActSeparationLine], tearLine);
    check(m_actions[ActModelAlbum], m_currentView->isModelAlbumShown());

    // While the design holds a separation line, only cutting and the line
    // itself stay usable on these bars.
    for (Bar bar : { Row3, Row4, LeftBar }) {
        // Rows 1 and 2 are not in the list, so a separation line does not touch their actions,
        // such as ActSave and ActShare. ActClear and ActPaste are on none of these bars and keep
        // their state as well.
        for (QAction *action : m_bars[bar]->actions()) {
            // Without a separation line this enables every action on the three bars, including
            // ones that kViewActions does not hold, such as ActDelete and ActMovePoint. With one,
            // ActUndo for example, enabled a moment ago, goes off again, and its shortcut with it.
            action->setEnabled(!tearLine || action == m_actions[ActSave]
                               || action == m_actions[ActCutting]
                               || action == m_actions[ActSeparationLine]);
        }
    }
    // Reached only with a view that is not busy, so the title is not renewed here while a design
    // is being read.
    updateTabTitle(m_currentView);
}

// Sets the texts again after a language change, by looking up the source texts in the new
// language. The button widths are fixed, so resizeToolButtons has to run afterwards for the new
// labels to fit.
void CMainFrame::retranslateActions()
{
    for (const ActionRow &row : kActions) {
        if (row.keepsText || !m_actions[row.id])
            continue;
        // laterText wins where a row has one, so an action can be named differently after the
        // first language change: Act3DImaging starts from "3D Imaging System" and goes on with "3D
        // Imaging".
        m_actions[row.id]->setText(tr(row.laterText ? row.laterText : row.text));
    }
    // The label may not exist yet when the language is set, hence the test; the same holds for the
    // height label.
    if (m_lengthLabel)
        m_lengthLabel->setText(tr("Length:"));
    if (m_heightLabel)
        m_heightLabel->setText(tr("Height:"));
}

// Gives the buttons of a group one common width: rows 3 and 4 together, rows 1 and 2 together, the
// left bar by itself. Each group starts from a minimum and grows to its widest visible label. It
// has to run again whenever the language, the font or the set of visible buttons changes.
void CMainFrame::resizeToolButtons()
{
    if (!m_bars[Row3])
        return;
    // The layout's widths: a multiple of one CJK character for rows 3 and 4,
    // a share of the left group for the others.
    const int g = QFontMetrics(QApplication::font()).horizontalAdvance(QChar(0x5FAE));
    // May be null, in which case the language counts as not Chinese and the wider minimum applies.
    const SVGApplication *app = SVGApplication::instance();
    const bool chinese
        = app && app->language().compare(QLatin1String("zh_CN"), Qt::CaseInsensitive) == 0;
    // The fraction is cut off: a setting of 200 gives 80 and one of 203 gives 81. The left bar
    // starts from twice this value.
    const int narrow = int(leftToolBarWidth() * 0.4);
    // No label may be cut: a group grows to what the widest label it shows
    // needs in the language now shown (the user's rights show more buttons
    // later and size them again).
    const auto widest = [this](std::initializer_list<Bar> bars, int atLeast) {
        // Starting from the minimum means that short labels, or a group with nothing visible,
        // never make the buttons narrower than the layout wants.
        int width = atLeast;
        for (Bar bar : bars) {
            for (QAction *action : m_bars[bar]->actions()) {
                // The cast gives null for an action that has no tool button on this bar, and such
                // an action is passed over.
                auto *button = qobject_cast<QToolButton *>(m_bars[bar]->widgetForAction(action));
                if (button && action->isVisible())
                    width = std::max(width, labelWidth(*button));
            }
        }
        return width;
    };
    // With a character 14 pixels wide the minimum is 77 for Chinese and 112 otherwise. A label
    // that needs 90 therefore widens the Chinese rows to 90 and leaves the others at 112.
    const int rowWidth = widest({ Row3, Row4 }, int((chinese ? 5.5 : 8.0) * g));
    qDebug().noquote() << "current font:" << QApplication::font().family()
                       << "max tool width:" << rowWidth << "px";
    const auto setWidth = [this](Bar bar, int w) {
        for (QAction *action : m_bars[bar]->actions()) {
            // Invisible actions get the width too, although their labels were not measured. A
            // button shown later may thus be too narrow until the sizes are worked out again.
            if (QWidget *button = m_bars[bar]->widgetForAction(action))
                button->setFixedWidth(w);
        }
    };
    // Both rows get the same width, so their buttons stand in columns one above the other.
    setWidth(Row3, rowWidth);
    setWidth(Row4, rowWidth);
    const int fileWidth = widest({ Row1, Row2 }, narrow);
    setWidth(Row1, fileWidth);
    setWidth(Row2, fileWidth);
    // The left bar is measured alone, so a long label there does not widen the rows at the top.
    setWidth(LeftBar, widest({ LeftBar }, 2 * narrow));
}
