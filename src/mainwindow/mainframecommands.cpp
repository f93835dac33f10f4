// The command slots of the main window: each hands its command to the
// current canvas, which checks what the command needs.
#include "mainwindow/mainframe.h"

#include "canvas/dialoglauncher.h"
#include "canvas/svgview.h"
#include "document/toolnumbers.h"
#include "model/svgconfig.h"

#include <QAction>

// Runs each command on the view that is current at the moment of the call and silently does
// nothing when there is none. The slots hand withView a small lambda, which gets the view by
// reference and so needs no null test of its own. The lambda has finished before withView returns,
// which is why some of them may capture arguments by reference. Style slots go through setStyle,
// which turns names and values into one setProperties call. Slots that need a size or a distance
// check the selection first, then ask through the DialogLauncher, and change the design only when
// a value comes back.
template<typename Command> void CMainFrame::withView(Command command)
{
    if (m_currentView)
        command(*m_currentView);
}

// The two lists pair up by position: values[0] belongs to names[0], and so on, so callers must
// pass lists of equal length.
void CMainFrame::setStyle(const QStringList &names, const QStringList &values)
{
    withView([&](CSVGView &view) { view.setProperties(names, values, true); });
}

void CMainFrame::filePlot()
{
    withView([](CSVGView &view) { view.plot(); });
}

void CMainFrame::filePrint()
{
    withView([](CSVGView &view) { view.print(); });
}

// The page size belongs to the window: an accepted size is stored in m_pageRect even when no view
// is open, and only the current view is given it here.
void CMainFrame::canvasSettings()
{
    // An empty optional leaves the page as it was. setSize changes width and height and keeps the
    // rectangle's top left corner.
    if (const std::optional<QSizeF> size = DialogLauncher::current().runCanvasDialog(this))
        m_pageRect.setSize(*size);
    // Accepted or not, the current view shows the page as it now is.
    withView([this](CSVGView &view) {
        view.setCanvasRect(m_pageRect);
        // A factor this close to 1 leaves the visible scale practically unchanged: 1000 units
        // become 1000.1.
        view.zoomCentered(1.0001, 1.0001);
        view.updateGeometry();
    });
}

void CMainFrame::undo()
{
    withView([](CSVGView &view) { view.OnUndo(); });
}

void CMainFrame::redo()
{
    withView([](CSVGView &view) { view.OnRedo(); });
}

void CMainFrame::Delete()
{
    withView([](CSVGView &view) { view.OnDel(); });
}

void CMainFrame::Clear()
{
    withView([](CSVGView &view) { view.OnClear(); });
}

void CMainFrame::copy()
{
    withView([](CSVGView &view) { view.OnCopy(); });
}

void CMainFrame::paste()
{
    withView([](CSVGView &view) { view.OnPaste(); });
}

void CMainFrame::drawline()
{
    withView([](CSVGView &view) { view.setDrawTool(Tool::Line); });
}

void CMainFrame::drawrect()
{
    withView([](CSVGView &view) { view.setDrawTool(Tool::Rectangle); });
}

void CMainFrame::drawcircle()
{
    withView([](CSVGView &view) { view.setDrawTool(Tool::Circle); });
}

void CMainFrame::drawellipse()
{
    withView([](CSVGView &view) { view.setDrawTool(Tool::Ellipse); });
}

void CMainFrame::drawpolyline()
{
    withView([](CSVGView &view) { view.setDrawTool(Tool::Polyline); });
}

void CMainFrame::drawpolygon()
{
    withView([](CSVGView &view) { view.setDrawTool(Tool::Polygon); });
}

void CMainFrame::drawpath()
{
    withView([](CSVGView &view) {
        // The selection is dropped before the pen starts; the other draw slots only set their
        // tool.
        view.document().clearSelection();
        view.setDrawTool(Tool::Pen);
    });
}

void CMainFrame::drawtext()
{
    withView([](CSVGView &view) { view.setDrawTool(Tool::Text); });
}

void CMainFrame::createTemplate()
{
    withView([](CSVGView &view) { view.createTemplate(); });
}

// Leads to the view's addNodeTool, not to a tool chosen through setDrawTool.
void CMainFrame::arrow()
{
    withView([](CSVGView &view) { view.addNodeTool(); });
}

void CMainFrame::DeleteFeature()
{
    withView([](CSVGView &view) { view.deleteFeatureTool(); });
}

void CMainFrame::Orientation(bool on)
{
    withView([on](CSVGView &view) { view.orientation(on); });
}

void CMainFrame::MovePoint()
{
    withView([](CSVGView &view) {
        view.setDrawTool(Tool::MovePoint);
        // repaint() draws at once, where update() would wait for the event loop.
        view.repaint();
    });
}

void CMainFrame::offset()
{
    withView([this](CSVGView &view) {
        // Checked before the dialog opens, so that nobody is asked for a distance that has nothing
        // to act on.
        if (!view.checkSelection(true))
            return;
        const std::optional<double> distance
            = DialogLauncher::current().runSizeExpandDialog(false, tr("Expand"), this);
        // Tests that a value came back, not that it differs from zero: an accepted 0 still reaches
        // the view. The Clipper constants ask for rounded corners and for paths treated as closed
        // polygons.
        if (distance)
            view.OnOffsetSelection(*distance, 0.01, ClipperLib::jtRound,
                                   ClipperLib::etClosedPolygon);
    });
}

void CMainFrame::expand()
{
    withView([this](CSVGView &view) {
        if (!view.checkSelection(true))
            return;
        // The view gives the selection's size as text, so both parts are parsed into numbers
        // before the dialog can start from them.
        const QSizeF size(CSVGConfig::parseLength(view.selectionWidthText()),
                          CSVGConfig::parseLength(view.selectionHeightText()));
        const std::optional<QSizeF> result
            = DialogLauncher::current().runSizeModifyDialog(size, this);
        // The casts cut off the fraction instead of rounding: 120.9 by 80.5 is passed on as 120 by
        // 80, and 0.8 becomes 0.
        if (result)
            view.OnZoomSize(int(result->width()), int(result->height()), true);
    });
}

void CMainFrame::PartialExpand()
{
    withView([this](CSVGView &view) {
        if (!view.checkSelection(true))
            return;
        // Same order as in offset(), but the dialog gets true as its first argument and the
        // distance goes to partialExpandTool.
        const std::optional<double> distance
            = DialogLauncher::current().runSizeExpandDialog(true, tr("Inset Expansion"), this);
        if (distance)
            view.partialExpandTool(*distance);
    });
}

void CMainFrame::OnAlignLeftTop()
{
    withView([](CSVGView &view) { view.alignLeftTop(); });
}

void CMainFrame::OnAlignLeftBottom()
{
    withView([](CSVGView &view) { view.alignLeftBottom(); });
}

void CMainFrame::OnMergeShapes()
{
    withView([](CSVGView &view) { view.mergeShapes(); });
}

void CMainFrame::OnAutoGroup()
{
    withView([](CSVGView &view) { view.autoGroup(); });
}

void CMainFrame::OnUnGroup()
{
    withView([](CSVGView &view) { view.ungroup(); });
}

void CMainFrame::OnRepairData()
{
    withView([](CSVGView &view) { view.OnRepairData(1000); });
}

void CMainFrame::DeletePoint()
{
    withView([](CSVGView &view) { view.deletePointTool(); });
}

void CMainFrame::OnPositionColor(bool on)
{
    // The document announces the change, so the scene repaints.
    withView([on](CSVGView &view) { view.document().setPositionColor(on); });
}

void CMainFrame::OnComment(bool on)
{
    // Set on the current view's document; this slot does not touch the other tabs.
    withView([on](CSVGView &view) { view.document().setShowComment(on); });
}

void CMainFrame::CutCurve()
{
    withView([](CSVGView &view) { view.cutCurveTool(); });
}

void CMainFrame::SplitShape()
{
    withView([](CSVGView &view) { view.splitShapeTool(); });
}

void CMainFrame::mirrorright()
{
    withView([](CSVGView &view) { view.mirrorRightTool(); });
}

void CMainFrame::OnGroup()
{
    withView([](CSVGView &view) { view.group(); });
}

void CMainFrame::aligntop()
{
    withView([](CSVGView &view) { view.alignTop(); });
}

void CMainFrame::alignbottom()
{
    withView([](CSVGView &view) { view.alignBottom(); });
}

void CMainFrame::alignleft()
{
    withView([](CSVGView &view) { view.alignLeft(); });
}

void CMainFrame::alignright()
{
    withView([](CSVGView &view) { view.alignRight(); });
}

void CMainFrame::alignverline()
{
    withView([](CSVGView &view) { view.alignVerLine(); });
}

void CMainFrame::alignhorline()
{
    withView([](CSVGView &view) { view.alignHorLine(); });
}

void CMainFrame::alignhorspace()
{
    withView([](CSVGView &view) { view.alignHorSpace(); });
}

void CMainFrame::alignverspace()
{
    withView([](CSVGView &view) { view.alignVerSpace(); });
}

void CMainFrame::alignsamewidth()
{
    withView([](CSVGView &view) { view.alignSameWidth(); });
}

void CMainFrame::alignsameheight()
{
    withView([](CSVGView &view) { view.alignSameHeight(); });
}

void CMainFrame::alignsamesize()
{
    withView([](CSVGView &view) { view.alignSameSize(); });
}

void CMainFrame::OntextBold()
{
    // Passes the same value on each call; the slot keeps no on/off state of its own. Italic and
    // underline work alike.
    setStyle({ QStringLiteral("font-weight") }, { QStringLiteral("Bold") });
}

void CMainFrame::OntextItalic()
{
    setStyle({ QStringLiteral("font-style") }, { QStringLiteral("Italic") });
}

void CMainFrame::OntextUnderLine()
{
    setStyle({ QStringLiteral("text-decoration") }, { QStringLiteral("Underline") });
}

void CMainFrame::OnShowRule()
{
    withView([](CSVGView &view) { view.toggleRule(); });
}

void CMainFrame::OnShowGrid()
{
    withView([](CSVGView &view) { view.toggleGrid(); });
}

void CMainFrame::OnLock()
{
    withView([](CSVGView &view) { view.lock(); });
    // Comes after the command, so that the actions are updated from the state the lock left
    // behind. It stands outside withView and therefore runs even without a current view.
    updateActions();
}

void CMainFrame::OnUnlock()
{
    withView([](CSVGView &view) { view.unlockAll(); });
    updateActions();
}

void CMainFrame::ruler()
{
    withView([](CSVGView &view) { view.setDrawTool(Tool::Measure); });
}

void CMainFrame::OnCancelRuler()
{
    withView([](CSVGView &view) { view.cancelRuler(); });
}

void CMainFrame::createTearLine(bool on)
{
    withView([on](CSVGView &view) { view.createTearLine(on); });
    // Must follow the view's change for the same reason as in OnLock().
    updateActions();
}

// --- Style pickers ---------------------------------------------------------------------

void CMainFrame::OnStrokeWidth(int index)
{
    // The width menu's entry k draws a line k wide.
    setStyle({ QStringLiteral("stroke-width") }, { CSVGConfig::intText(index) });
}

void CMainFrame::OnStrokeDashType(int index)
{
    // Unlike the stroke width, the index is not the value itself: dashText turns it into the text
    // of the dash pattern.
    setStyle({ QStringLiteral("stroke-dasharray") }, { dashText(index) });
}

void CMainFrame::OnStrokeColor(const QColor &color)
{
    // A transparent choice hides the line and keeps its colour.
    if (color.alpha() == 0)
        setStyle({ QStringLiteral("stroke-opacity") }, { QStringLiteral("0") });
    else
        setStyle({ QStringLiteral("stroke-opacity"), QStringLiteral("stroke") },
                 { QStringLiteral("1"), CSVGConfig::colorToHex(color) });
}

void CMainFrame::OnFillColor(const QColor &color)
{
    // Same rule as for the stroke: alpha 0 sends only the opacity, so the fill colour is not
    // overwritten. Any other alpha, 128 as much as 255, sends opacity 1 together with the colour.
    if (color.alpha() == 0)
        setStyle({ QStringLiteral("fill-opacity") }, { QStringLiteral("0") });
    else
        setStyle({ QStringLiteral("fill-opacity"), QStringLiteral("fill") },
                 { QStringLiteral("1"), CSVGConfig::colorToHex(color) });
}

void CMainFrame::OnFillUrl(const QString &fragment)
{
    withView([&](CSVGView &view) { view.fillUrl(fragment); });
}

void CMainFrame::OntextColor(const QColor &color)
{
    // SVG paints text with the fill property. No opacity is sent here, so a transparent colour
    // gets no special treatment as it does in OnFillColor().
    setStyle({ QStringLiteral("fill") }, { CSVGConfig::colorToHex(color) });
}

void CMainFrame::OnFontFamily(const QString &family)
{
    setStyle({ QStringLiteral("font-family") }, { family });
}

void CMainFrame::OnFontSize(const QString &size)
{
    // The size must come as a bare number: "12" becomes "12pt", while "12pt" would become
    // "12ptpt".
    setStyle({ QStringLiteral("font-size") }, { size + QStringLiteral("pt") });
}
