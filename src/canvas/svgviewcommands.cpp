// The editing commands of the main window: each checks what it needs, runs
// one document operation and refreshes the view and the window.

#include "canvas/svgview.h"

#include "canvas/canvashost.h"
#include "canvas/dialoglauncher.h"
#include "canvas/svgpathitem.h"
#include "canvas/svgscene.h"
#include "document/toolnumbers.h"
#include "editing/autogroup.h"
#include "editing/grouping.h"
#include "editing/mergeoffset.h"
#include "editing/patternfill.h"
#include "editing/pentool.h"
#include "editing/propertychanges.h"
#include "editing/redoandrepair.h"
#include "editing/selectionalign.h"
#include "editing/selectioncommands.h"
#include "editing/sizealignment.h"
#include "editing/tearlines.h"
#include "editing/toolstatemachine.h"
#include "editing/undoentry.h"
#include "editing/unlock.h"
#include "editing/verticalalignment.h"
#include "model/svgconfig.h"
#include "model/svgelementpath.h"
#include "model/svgelementshape.h"
#include "platform/userprompt.h"

#include <QDateTime>
#include <QDialog>

namespace {

// The tools that work on the selection and refuse to start without one.
bool needsSelection(int tool)
{
    return tool == Tool::MovePoint;
}

// After a command: repaint only when the content changed (commands that
// must refresh the size fields in any case call repaint() themselves).
void repaintIfChanged(CSVGView &view)
{
    if (view.document().isContentChanged())
        view.repaint();
}

// After a command that changes what may be done next.
void updateActions(CSVGView &view)
{
    if (view.host())
        view.host()->updateActions();
}

} // namespace

void CSVGView::setDrawTool(int tool)
{
    if (needsSelection(tool) && !checkSelection(true))
        return;
    if (tool == Tool::Text) {
        // One text dialog per view: a new choice of the tool replaces it.
        delete m_textDialog.dialog.data();
        m_textDialog.dialog = DialogLauncher::current().openTextDialog(*this);
    }
    ToolStateMachine::setTool(m_document, tool);
    repaintIfChanged(*this);
}

void CSVGView::addNodeTool()
{
    if (!checkSelection(true))
        return;
    ToolStateMachine::setTool(m_document, Tool::AddNode);
    repaint();
}

void CSVGView::cutCurveTool()
{
    if (!checkSelection(true))
        return;
    ToolStateMachine::setTool(m_document, Tool::CutCurve);
    repaint();
}

void CSVGView::deleteFeatureTool()
{
    m_document.clearSelection();
    ToolStateMachine::setTool(m_document, Tool::DeleteFeature);
    repaint();
}

void CSVGView::deletePointTool()
{
    if (!checkSelection(true))
        return;
    ToolStateMachine::setTool(m_document, Tool::DeletePoints);
    repaint();
}

void CSVGView::mirrorRightTool()
{
    if (!checkSelection(true))
        return;
    setDrawTool(Tool::Mirror);
}

void CSVGView::splitShapeTool()
{
    if (!checkSelection(true))
        return;
    ToolStateMachine::setTool(m_document, Tool::Split);
}

void CSVGView::partialExpandTool(double distance)
{
    if (!checkSelection(true))
        return;
    ToolStateMachine::setTool(m_document, Tool::PartialExpand);
    m_partialExpandDistance = distance;
}

void CSVGView::alignLeftTop()
{
    SelectionAlign::alignLeftTop(m_document, m_scene->pageRect());
    repaintIfChanged(*this);
    updateActions(*this);
}

void CSVGView::alignLeftBottom()
{
    SelectionAlign::alignLeftBottom(m_document, m_scene->pageRect());
    repaintIfChanged(*this);
    updateActions(*this);
}

void CSVGView::autoGroup()
{
    AutoGroup::autoGroup(m_document);
    repaintIfChanged(*this);
    updateActions(*this);
}

void CSVGView::alignBottom()
{
    SelectionAlign::alignBottom(m_document);
    repaintIfChanged(*this);
}

void CSVGView::alignHorLine()
{
    SelectionAlign::alignHorLine(m_document);
    repaintIfChanged(*this);
}

void CSVGView::alignHorSpace()
{
    SelectionAlign::alignHorSpace(m_document);
    repaintIfChanged(*this);
}

void CSVGView::alignLeft()
{
    SelectionAlign::alignLeft(m_document);
    repaintIfChanged(*this);
}

void CSVGView::alignRight()
{
    SizeAlignment::alignRight(m_document);
    repaintIfChanged(*this);
}

void CSVGView::alignTop()
{
    VerticalAlignment::alignTop(m_document);
    repaintIfChanged(*this);
}

void CSVGView::alignVerLine()
{
    VerticalAlignment::alignVerLine(m_document);
    repaintIfChanged(*this);
}

void CSVGView::alignVerSpace()
{
    VerticalAlignment::alignVerSpace(m_document);
    repaintIfChanged(*this);
}

void CSVGView::alignSameHeight()
{
    SizeAlignment::alignSameHeight(m_document);
    repaintIfChanged(*this);
}

void CSVGView::alignSameSize()
{
    SizeAlignment::alignSameSize(m_document);
    repaintIfChanged(*this);
}

void CSVGView::alignSameWidth()
{
    SizeAlignment::alignSameWidth(m_document);
    repaintIfChanged(*this);
}

void CSVGView::fillUrl(const QString &fragment)
{
    PatternFill::fillUrl(m_document, fragment);
    updateActions(*this);
    repaint();
}

QString CSVGView::selectionHeightText()
{
    return SelectionCommands::selectionHeightText(m_document);
}

QString CSVGView::selectionWidthText()
{
    return SelectionCommands::selectionWidthText(m_document);
}

void CSVGView::OnZoomSize(int width, int height, bool finish)
{
    VerticalAlignment::zoomSize(m_document, width, height, finish);
    repaintIfChanged(*this);
}

void CSVGView::OnOffsetSelection(double delta, double roundPrecision, ClipperLib::JoinType joinType,
                                 ClipperLib::EndType endType)
{
    MergeOffset::offsetSelection(m_document, delta, roundPrecision, joinType, endType);
    repaintIfChanged(*this);
}

void CSVGView::group()
{
    if (!checkSelection(true))
        return;
    Grouping::groupSelection(m_document);
    repaintIfChanged(*this);
    updateActions(*this);
}

void CSVGView::ungroup()
{
    if (!checkSelection(true))
        return;
    m_document.ungroupSelection();
    repaintIfChanged(*this);
    updateActions(*this);
}

void CSVGView::mergeShapes()
{
    if (!checkSelection(true))
        return;
    MergeOffset::mergeShapes(m_document);
    repaintIfChanged(*this);
    updateActions(*this);
}

void CSVGView::lock()
{
    SelectionCommands::lockSelection(m_document);
    repaint();
}

void CSVGView::unlockAll()
{
    Unlock::unlockAll(m_document);
}

void CSVGView::orientation(bool on)
{
    m_document.setOrientationMode(on);
    repaint();
}

void CSVGView::toggleGrid()
{
    m_document.setShowGrid(!m_document.isShowGrid());
    repaint();
}

void CSVGView::toggleRule()
{
    m_document.setShowRule(!m_document.isShowRule());
    repaint();
}

void CSVGView::OnRepairData(int tolerance)
{
    ToolStateMachine::setTool(m_document, Tool::Select);
    RedoAndRepair::repairData(m_document, tolerance);
    repaintIfChanged(*this);
    updateActions(*this);
}

void CSVGView::OnDel()
{
    if (!checkSelection(true))
        return;
    if (SelectionCommands::deleteSelection(m_document))
        setLastBlink(QDateTime::currentMSecsSinceEpoch());
    repaintIfChanged(*this);
    updateActions(*this);
}

void CSVGView::OnRedo()
{
    RedoAndRepair::redo(m_document);
    repaintIfChanged(*this);
    updateActions(*this);
}

void CSVGView::OnUndo()
{
    auto *path = qobject_cast<CSVGElementPath *>(m_penPath.get());
    if (m_document.currentTool() == Tool::Pen && m_penItem && path) {
        // Segments of the pen path after its starting move; the last is the
        // rubber segment that follows the pointer.
        if (path->segmentCount() - 1 > 1) {
            path->removeSegment(path->segmentFromEnd(0));
            path->setAttribute(QStringLiteral("d"), path->pathData(), true);
            delete m_penItem;
            m_penItem = nullptr;
            PenTool::finishPath(m_document, m_penPath);
            m_penPath.reset();
        }
    } else {
        UndoEntry::undo(m_document);
    }
    repaintIfChanged(*this);
    updateActions(*this);
}

void CSVGView::OnClear()
{
    const QMessageBox::StandardButton answer = UserPrompt::current().question(
        tr("Clear"), tr("Are you sure you want to empty all the pieces"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    m_document.clear();
    m_document.createRoot();
    // The new root carries the page this canvas shows, as a new view's does.
    m_document.setCanvasRect(m_document.canvasRect());
    repaintIfChanged(*this);
    updateActions(*this);
}

void CSVGView::createTearLine(bool on)
{
    if (on && !checkSelection(true))
        return;
    TearLines::createTearLine(m_document, on);
    if (!on) {
        repaint();
        return;
    }

    QRectF bounds;
    if (CSVGElement *root = m_document.getRootElement()) {
        for (CSVGElement *child : root->childElements()) {
            CSVGElementShape *shape = CSVGElementShape::fromElement(child);
            if (!shape || !child->hasTearLine())
                continue;
            const QRectF box = shape->bounds().toQRectF();
            // A rectangle still next to nothing is replaced, not united.
            if (bounds.width() < 1e-5 && bounds.height() < 1e-5)
                bounds = box;
            else
                bounds |= box;
        }
    }
    const int unit = CSVGConfig::unit();
    const QString height = CSVGConfig::lengthText(bounds.height(), true, unit, 2).trimmed();
    QString question
        = tr("After generating the tear film line, the width is %1 mm. Do you want to continue?")
              .arg(height);
    if (unit == 1)
        question.replace(QStringLiteral("mm"), QStringLiteral("in"));
    const QString note = tr("Note that the generated tear line is the actual cut line, which "
                            "cannot be moved. Please do not move the graphics and overlap the "
                            "tear line!");
    const QString text = QStringLiteral("%1<br/><p style = \"color:rgb(255, 0, 0); \">%2</p>")
                             .arg(question.toHtmlEscaped(), note.toHtmlEscaped());
    if (UserPrompt::current().confirm(tr("Warning"), text, tr("Continue"),
                                      UserPrompt::Answer::Accept, Qt::RichText))
        alignLeftBottom();
    else
        TearLines::createTearLine(m_document, false);
    repaint();
}

void CSVGView::setProperties(const QStringList &names, const QStringList &values,
                             bool updateDefaults)
{
    PropertyChanges::setProperties(m_document, names, values, updateDefaults);
    repaintIfChanged(*this);
}
