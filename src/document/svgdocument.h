#pragma once

#include "document/svgactionstack.h"
#include "document/svgmarkers.h"
#include "document/svgtiles.h"
#include "model/svgelement.h"
#include "model/svgmatrix.h"

#include <QByteArray>
#include <QColor>
#include <QJsonArray>
#include <QHash>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <clipper.hpp>

#include <map>
#include <memory>
#include <vector>

class CActionComposite;
class CSVGElementShape;
class CSVGElementStyle;
class CSVGStyleRule;
class QLineF;
class QPainter;
class QPainterPath;
class QTextCharFormat;

// One SVG design in memory with the editor state around it. The document is
// itself an element (tag "document") whose children are the top-level nodes
// of the design; one of them is the root "svg" element holding the drawing.
//
// A document and its elements are used by one thread at a time.
class CSVGDocument : public CSVGElement
{
    Q_OBJECT

public:
    CSVGDocument();
    ~CSVGDocument() override;

    // The document's root element.
    CSVGElement *rootSvg() override;

    // Deletes the tree and empties the id registry and the editing history;
    // keeps the defaults, the display flags, the matrices and the id counter.
    void clear();
    // The root "svg"; null after clear() until a new root is made.
    CSVGElement *getRootElement() const { return m_root; }
    // A new empty root sized to the canvas, appended to the document.
    void createRoot();

    // --- Reading and loading SVG text ---------------------------------------
    // (implemented in svgxmlreader.cpp, svgdocumentload.cpp and
    // svgdocumentreferences.cpp)

    // Reads SVG text leniently and appends what it finds under parent, in
    // document order. Never fails: a construct cut off by the end of the text
    // ends the reading with the nodes made so far. The text ends at its first
    // NUL character. Elements nested deeper than CSVGXmlReader::MaxDepth below
    // parent are not opened (their content goes to the deepest open element).
    void parseXml(const QString &text, CSVGElement *parent);
    // Replaces the content by the text and applies the root's "width",
    // "height", "viewBox", "originx", "originy" and "custom_positions"; with
    // ungroup, a single top-level group is dissolved. A text without an "svg"
    // element gets a new root that adopts every parsed top-level node. The
    // selection is empty afterwards and changed() was emitted. Always true.
    bool loadFromText(const QString &text, bool ungroup);
    // Reads the file as UTF-8 and loads it ("general/ungroup" from the
    // settings). False for an empty path (nothing changes) or an unreadable
    // file (the document is then empty but for a new root).
    bool loadFile(const QString &path);
    // Adds UTF-8 SVG data below the existing drawing with fresh ids; into an
    // empty drawing it loads as loadFromText does. Always true.
    bool appendSvgData(const QByteArray &data);

    // --- Preparing SVG text for writing ---------------------------------------
    // Declares on the root the SVG and XLink namespaces, version 1.1 and a
    // namespace for every prefix used by a tag or attribute name.
    void prepareNamespaces();
    // Rebuilds the set of ids that paint servers, links and CSS rules refer to.
    void collectReferencedIds();
    // Appends to out the definitions and CSS rules that current and its shape
    // descendants refer to (the copy text of current is written by the caller).
    void writeReferencedDefs(CSVGElement *top, CSVGElement *current, QString &out);

    // --- Ungrouping (svgungroup.cpp) -----------------------------------------------
    // Dissolves every selected "g" into its parent as one undo step: its
    // children stand where it stood, shapes take over its matrix and its paint
    // and become the selection. Nothing (and no undo step) without a "g".
    void ungroupSelection();
    // Copies "fill", "fill-opacity", "stroke", "stroke-opacity" and "opacity"
    // from the group to the child where the group has a value and the child
    // none, one recorded attribute action each. Nothing when one is missing.
    void mergeGroupStyle(CActionComposite *composite, CSVGElement *group, CSVGElement *child);

    // --- Element factory and id registry -----------------------------------
    // A new element of the class for the tag name, with its automatic id, not
    // yet in the tree; null for an empty name.
    std::unique_ptr<CSVGElement> createElement(const QString &tagName);
    // Records the element under the id (does nothing while id tracking is off).
    void registerId(CSVGElement *element, const QString &id);
    // Erases the id-map entry of the element's current id.
    void unregisterElement(CSVGElement *element);
    // Null for an empty or unknown id.
    CSVGElement *getElementById(const QString &id) const;
    bool isIdTracking() const { return m_idTracking; }
    void setIdTracking(bool on) { m_idTracking = on; }
    const CSVGNameSet &usedIds() const { return m_usedIds; }
    int nextId() const { return m_nextId; }
    void setNextId(int value) { m_nextId = value; }
    bool isElementCreated() const { return m_elementCreated; }
    void setElementCreated(bool value) { m_elementCreated = value; }

    // --- New ids, id renewal and style sheets -------------------------------
    // prefix + "_" + the next-id counter, moved on past every used id; the
    // result counts as used. The counter stays at the returned number.
    QString newId(const QString &prefix);
    // Gives every element below the root a fresh id (not among usedIds, the
    // target document's used ids) and fresh CSS class names, and rewrites the
    // references to them: every "url(#id)", every "#id" href, every class
    // attribute and the sheets' own text. Run on a temporary document before
    // its content moves into the target.
    void renewIds(const CSVGNameSet &usedIds);
    // The first rule of that class name over the style elements in list order.
    CSVGStyleRule *findStyleRule(const QString &className) const;
    // Appends the style element unless it is null or already listed.
    void addStyleElement(CSVGElementStyle *style);
    // Removes its entry; true when it was listed.
    bool removeStyleElement(CSVGElementStyle *style);
    const QList<CSVGElementStyle *> &styleElements() const { return m_styleElements; }

    // --- Tile index (svgtiles.cpp) -------------------------------------------
    // Shapes in square cells of 150 user units, each cell's list ascending by
    // z number; filled by render preparation after numbering. A rectangle
    // covering more than MaxCellsPerElement cells is not split into cells:
    // such a shape is kept in one list of oversized shapes that every hit
    // test also walks, so hostile coordinates cannot make the index grow
    // without bound.
    static constexpr int MaxCellsPerElement = 4096;
    // The tiles of every cell the rectangle covers, column by column, made
    // when missing; empty when it covers more than MaxCellsPerElement cells
    // or is not finite.
    std::vector<CSVGTile *> tilesForRect(const CSVGRect &rect);
    // Enters the shape; a container ("a", "g", "svg", "switch", "symbol")
    // enters its displayed shape children instead, recursively.
    void insertIntoTiles(CSVGElement *element);
    // Takes the element and everything below it out of the index.
    void removeFromTiles(CSVGElement *element);
    // The topmost element hit at the point; null when none (or no index).
    CSVGElement *elementAt(int x, int y);
    // result := the element when it is unlocked and its hit test accepts the
    // point, else the first such result of its shape children, last first.
    void hitElement(CSVGElement *element, double x, double y, CSVGElement *&result);
    // The tiles the element was entered in (also when it is not displayed).
    std::vector<CSVGTile *> tilesOf(const CSVGElement *element) const;
    // Every tile, in creation order.
    const std::vector<std::unique_ptr<CSVGTile>> &tiles() const { return m_tiles; }
    CSVGTile *tileForKey(qint64 key) const;

    // --- Undo history and the selection steps of undo ---------------------------
    // One user step is one CActionComposite pushed on the stack. Attribute
    // steps on the selection go through the open attribute composite.
    CActionStack &undoStack() { return m_undoStack; }
    const CActionStack &undoStack() const { return m_undoStack; }
    // The attribute composite being recorded; null when none is open.
    CActionComposite *openComposite() const { return m_openComposite; }
    // Unless a composite is open: makes a new empty composite the open one,
    // added to parent or, without one, pushed on the undo stack. Returns the
    // open composite.
    CActionComposite *openAttributeComposite(CActionComposite *parent = nullptr);
    // Does nothing while a composite is open; otherwise opens one holding a
    // "transform" attribute action per selected element, in selection order.
    void beginTransformAction(CActionComposite *parent = nullptr);
    // Lets every attribute action of the open composite read its new value
    // and closes it; nothing when none is open. Undo and redo of the document
    // call this before they touch the stack, so an open step is never undone
    // while still recording.
    void endTransformAction();

    // Selecting climbs from an inner element to its top-level ancestor (the
    // clicked element becomes the highlighted one, marked in red; the piece
    // is marked in the colour); a locked element is not selected.
    void selectElement(CSVGElement *element, const QColor &color);
    // Also unmarks the element whenever it has a marker, forgets it when it
    // is the highlighted one and drops the picked and hot handles on it; emits
    // no selectionChanged().
    void unselectElement(CSVGElement *element);
    // Empties the selection, deletes every marker, forgets the hot handle,
    // closes the open attribute composite and ends text editing (caret -1).
    void clearSelection();
    void clearHighlight();
    // Rebuilds every marker and raises the marker-refresh flag.
    void refreshMarkers();
    // Depth-first z numbers from counter + 1 on; an element without an id
    // gets newId(its tag name).
    void numberElements(CSVGElement *element, int &counter);
    // numberElements from the root with counter 0.
    void numberAll();
    // --- End of undo history and selection steps ---------------------------------

    // --- Selection ------------------------------------------------------------
    QList<CSVGElement *> getSelection() const { return m_selection; }
    // The markers of the selected and highlighted elements and the picked handles.
    CSVGMarkerSet &markerSet() { return m_markers; }
    const CSVGMarkerSet &markerSet() const { return m_markers; }
    // The handle under the cursor; an empty handle (index -1) when none.
    CSVGHandle hotHandle() const { return m_hotHandle; }
    void setHotHandle(const CSVGHandle &handle) { m_hotHandle = handle; }
    // Null unless exactly one element is selected; then the highlighted
    // element when asked and present, else the selected one.
    CSVGElement *singleSelection(bool preferHighlighted) const;
    // The union of the selected shapes' bounds, cached until the selection
    // changes (selecting, unselecting, clearing).
    QRectF selectionRect();

    // --- Queries (svgdocumentqueries.cpp) ---------------------------------------
    // The root and all its descendants, parents before children.
    std::vector<CSVGElement *> allElements() const;
    // Appends the element and its subtree, depth first; nothing for null.
    static void collectSubtree(CSVGElement *element, std::vector<CSVGElement *> &out);
    // The union of the bounds of the root's shape children; null without any.
    QRectF contentRect() const;
    // The root's "width" and "height" as lengths; 0 without a root.
    double documentWidth() const;
    double documentHeight() const;
    // The element when it is a shape, else null. Reads only.
    static CSVGElement *visibleElement(CSVGElement *element);
    // The outline of the element and its shape descendants (empty for a
    // non-shape).
    static QPainterPath subtreePath(CSVGElement *element);
    // The canvas rectangle mapped through the canvas matrix.
    CSVGRect canvasBox() const;
    // Whether the path's bounding box meets the canvas box without lying in it.
    bool crossesCanvasEdge(const QPainterPath &path) const;
    // True for null and for elements without bounds; else whether the
    // canvas box holds the element's bounds, edges included.
    bool isInsideCanvas(CSVGElement *element) const;
    CSVGElement *firstSelected() const;
    CSVGElement *highlightedElement() const { return m_highlighted; }

    // --- Tool and text caret --------------------------------------------------
    int currentTool() const { return m_currentTool; }
    // Only the number: none of the steps of a tool switch.
    void setCurrentTool(int tool) { m_currentTool = tool; }
    // Tools that snap the pointer to handles: line, polyline, pen path,
    // path continuation, move point, add node.
    bool isDrawingTool() const;
    int textCaretIndex() const { return m_textCaretIndex; }
    void setTextCaretIndex(int index) { m_textCaretIndex = index; }
    bool isEditingText() const { return m_textCaretIndex >= 0; }
    bool isCaretVisible() const { return m_caretVisible; }
    void setCaretVisible(bool visible);

    // --- Modified and refresh flags -------------------------------------------
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    bool isContentChanged() const { return m_contentChanged; }
    // Emits changed() first when asked, then stores the flag.
    void setContentChanged(bool value, bool emitChanged);
    bool needsMarkerRefresh() const { return m_markerRefresh; }
    void setMarkerRefresh(bool value) { m_markerRefresh = value; }
    bool needsBackgroundRefresh() const { return m_backgroundRefresh; }
    void setBackgroundRefresh(bool value) { m_backgroundRefresh = value; }

    // --- Display flags ------------------------------------------------------------
    bool isShowGrid() const { return m_showGrid; }
    void setShowGrid(bool show);
    bool isShowRule() const { return m_showRule; }
    void setShowRule(bool show);
    bool isOrientationMode() const { return m_orientationMode; }
    void setOrientationMode(bool on);
    bool isPositionColor() const { return m_positionColor; }
    void setPositionColor(bool on);
    bool isShowComment() const { return m_showComment; }
    void setShowComment(bool on);

    // --- Canvas -----------------------------------------------------------------
    QColor canvasColor() const { return m_canvasColor; }
    void setCanvasColor(const QColor &color);
    bool isCanvasBackground() const { return m_canvasBackground; }
    // False also resets the canvas colour to white.
    void setCanvasBackground(bool on);
    QRectF canvasRect() const { return m_canvasRect; }
    // Also writes the size into the root's "width" and "height" ("1200mm").
    void setCanvasRect(const QRectF &rect);
    QSize canvasSize() const { return m_canvasSize; }
    void setCanvasSize(const QSize &size) { m_canvasSize = size; }
    QSize viewportSize() const { return m_viewportSize; }
    CSVGMatrix viewMatrix() const { return m_viewMatrix; }
    void setViewMatrix(const CSVGMatrix &matrix) { m_viewMatrix = matrix; }
    CSVGMatrix canvasMatrix() const { return m_canvasMatrix; }
    // The point mapped through the inverse of the view matrix, truncated.
    QPoint mapFromView(const QPoint &point) const;
    double snapDistance() const { return m_snapDistance; }
    void setSnapDistance(double distance) { m_snapDistance = distance; }

    // --- Folders ------------------------------------------------------------------
    // Folder of the loaded file (start folder of the save dialog).
    QString getFilePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    // Folder against which image references are resolved.
    QString getFolder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }

    // --- Overlap and reference sets ---------------------------------------------
    // Whether the element's id was flagged by the last overlap check.
    bool isIntersecting(const CSVGElement *element) const;
    const CSVGNameSet &intersectingIds() const { return m_intersectingIds; }
    void setIntersectingIds(const CSVGNameSet &ids) { m_intersectingIds = ids; }
    bool isReferenced(const QString &id) const;
    const CSVGNameSet &referencedIds() const { return m_referencedIds; }
    void setReferencedIds(const CSVGNameSet &ids) { m_referencedIds = ids; }
    const QJsonArray &customPositions() const { return m_customPositions; }
    void setCustomPositions(const QJsonArray &positions) { m_customPositions = positions; }

    // --- Style of new shapes and text -----------------------------------------
    QString defaultFontFamily() const { return m_defaultFontFamily; }
    void setDefaultFontFamily(const QString &value) { m_defaultFontFamily = value; }
    QString defaultFontSize() const { return m_defaultFontSize; }
    void setDefaultFontSize(const QString &value) { m_defaultFontSize = value; }
    QString defaultStroke() const { return m_defaultStroke; }
    void setDefaultStroke(const QString &value) { m_defaultStroke = value; }
    QString defaultFill() const { return m_defaultFill; }
    void setDefaultFill(const QString &value) { m_defaultFill = value; }
    QString defaultFillOpacity() const { return m_defaultFillOpacity; }
    void setDefaultFillOpacity(const QString &value) { m_defaultFillOpacity = value; }
    QString defaultTextFill() const { return m_defaultTextFill; }
    void setDefaultTextFill(const QString &value) { m_defaultTextFill = value; }
    QString defaultStrokeWidth() const { return m_defaultStrokeWidth; }
    void setDefaultStrokeWidth(const QString &value) { m_defaultStrokeWidth = value; }
    QString defaultDashArray() const { return m_defaultDashArray; }
    void setDefaultDashArray(const QString &value) { m_defaultDashArray = value; }

    // Sort order by z number; false when either element is null.
    static bool lessByZNumber(const CSVGElement *first, const CSVGElement *second);

    // --- Editing services (src/editing/pathelementcreation.cpp) ---------------
    // A new "path" element drawing the painter path, not attached to any
    // parent (the caller places it and records undo): stroke, stroke width
    // and dash array from the defaults of new shapes, "stroke-opacity" 1, no
    // fill; one absolute segment per move, line and cubic of the path, and a
    // closing segment when the path ends where it starts. Its matrix and
    // geometry are up to date.
    std::unique_ptr<CSVGElement> createPathElement(const QPainterPath &path);

    // --- Tear lines, hole marks, end snapping and grouping (src/editing) -----
    // With on: one outline around the selected pieces (every piece that is
    // not a tear line when nothing is selected), each offset outward by the
    // setting "Separation" (whole millimetres) and united; its leaves carry
    // "tear_line"="true" and it ends the root's children. Without on: deletes
    // every top-level element holding a tear-line leaf. No undo step either
    // way; changed() is emitted and the content-changed flag set.
    void createTearLine(bool on);
    // Runs markHoles on every drawable top-level group not marked
    // "has_holes"="true" yet.
    void markAllHoles();
    // Marks, within a group, the outlines lying directly inside another of
    // its outlines: their elements get "is_hole"="true", the parent of the
    // outer outline's element "has_holes"="true". Outlines of direct children
    // below "NestingMinArea" are ignored. With fewer than two outlines left
    // the earlier marks stay; otherwise they are recomputed.
    void markHoles(CSVGElement *group);
    // Empties every "is_hole"="true" in the drawable subtree below the element.
    void clearHoleMarks(CSVGElement *element);
    // The element is not null and its "has_holes" is "true".
    static bool hasHoles(const CSVGElement *element);
    // Snaps the point onto the loose end of an open outline whose bounds hold
    // it (edges included) and that lies strictly closer than the snap
    // distance, the start before the end; returns that outline's top-level
    // element, or null with the point unchanged.
    CSVGElement *findOpenPathEnd(QPointF &point);
    // Dissolves the selected groups and puts everything selected into one new
    // "g" at the end of the root, members in element-number order, its holes
    // marked; one undo step. Nothing with fewer than two selected.
    void groupSelection();

    // --- Geometry routines of the editing commands (src/editing) ---
    // The regular polygon the polygon tool draws while Alt is held.
    static QVector<QPointF> regularPolygon(const QVector<QPointF> &points);
    // The root's children the rubber band touches, topmost first: shapes
    // whose outline meets the rectangle without enclosing all of it.
    QList<CSVGElement *> elementsInRect(const QRectF &rect);

    // --- Node and handle editing (src/editing/handleediting.cpp) -------------
    // to snapped onto the horizontal, the diagonal or the vertical through
    // from: slopes below 0.84 are horizontal, above 1.2 vertical (either sign).
    static QPointF constrainDirection(const QPointF &from, const QPointF &to);
    // A copy of the first marker handle within the snap distance in x and in
    // y; an empty handle (index -1, sub -1, no element) when none.
    CSVGHandle hitNode(const QPointF &point) const;
    // The first straight outline segment of the selection whose focal
    // ellipse, with the snap distance as slack, holds the point; a null line
    // when none.
    QLineF nearestSegment(const QPointF &point);
    // Puts a vertex on the first outline segment of the selection passing
    // within the snap distance of the point: the outline is replaced by a new
    // "path" of straight pieces, as one undo step, and selected.
    void insertVertex(const QPointF &point);
    // Opens, once per drag, the attribute composite holding the geometry
    // attributes of every element with a picked handle (or of the hot
    // handle's element); while it is open further calls record nothing.
    void beginHandleEdit();
    // Moves the handle to target (document coordinates), rewriting the
    // element's geometry attributes; constrain (or the Orientation mode)
    // snaps line ends and polyline points with constrainDirection.
    void moveHandle(const QPointF &target, const CSVGHandle &handle, bool constrain);

    // --- Property changes (src/editing/propertychanges.cpp) -------------------
    // Sets the attributes named to the values paired by position on the
    // highlighted element or else on every selected one, as one undo step;
    // with nothing selected "width" and "height" resize the canvas instead.
    // "textcontent" sets a text element's text. Bold, italic and underline
    // switch off when set again. With updateDefaults the values also become
    // the style of new shapes. Lists of unequal length change nothing.
    void setProperties(const QStringList &names, const QStringList &values, bool updateDefaults);

    // --- Size and edge alignment, redo and repair (src/editing) ---------------
    // Moves the selected shapes so that their right edges meet the rightmost
    // one; one undo step, nothing with fewer than two selected.
    void alignRight();
    // Scale the selected shapes after the first, about their top-left
    // corners, to the first one's height, size or width; one undo step.
    void alignSameHeight();
    void alignSameSize();
    void alignSameWidth();
    // Marks the holes of every drawable top-level group not marked yet.
    void updateHoleMarks();
    // Whether any drawable leaf of the design carries a tear line.
    bool hasTearLine() const override;


    // --- Merge, offset, pattern fill, vertical alignment, resize, undo entry,
    // line split, unlock and text placement (src/editing) ---------------------
    // Replaces the selected pieces (two or more) by the paths of the union of
    // their outlines, as one undo step; the pieces go even when the union is
    // empty. Nothing is selected afterwards.
    void mergeShapes();
    // Replaces, in each selected element, the leaf with the largest own box
    // (the element itself when it has no leaves) by a "path" along its
    // outline offset by delta millimetres, drawn in the style of new shapes.
    // One undo step; nothing is selected afterwards. An element whose offset
    // leaves nothing stays as it is.
    void offsetSelection(double delta, double roundPrecision,
                         ClipperLib::JoinType joinType = ClipperLib::jtRound,
                         ClipperLib::EndType endType = ClipperLib::etClosedPolygon);
    // Adds the gradient or pattern definitions of the SVG fragment to the
    // root and, when it held exactly one, gives it a fresh id and points the
    // fill of the highlighted element, or else of every selected element, at
    // it. One undo step (also when the fragment held nothing).
    void fillUrl(const QString &fragment);
    // Move the selected shapes so that their top edges meet the topmost.
    void alignTop();
    // Move the selected shapes sideways onto the vertical centre line of the
    // first selected element.
    void alignVerLine();
    // With three or more shapes selected (and nothing else), spreads them to
    // equal vertical gaps between the first and the last in top-edge order;
    // the selection is left in that order.
    void alignVerSpace();
    // Scales each selected shape to width x height millimetres inside the
    // open transform action; finish closes it, so several calls with finish
    // false and a last one with finish true make one undo step.
    void zoomSize(int width, int height, bool finish);
    // The undo entry. In the polyline and polygon tools it drops the last
    // point of the selected polyline or polygon, in the path-continuation
    // tool the last segment of the selected path; in any other tool it undoes
    // the last step of the history (an open attribute step is closed first).
    // Then the tool returns to 0 and nothing is selected.
    void undo();
    // Cuts the first selected shape along the line into pieces that replace
    // it, as one undo step, and ends the split tool. When the cut leaves no
    // piece nothing changes.
    void splitShape(const QLineF &line);
    // Clears the locked flag of the root and every element below it.
    void unlockAll();
    // Places the text at (x, y) styled from the format, then replaces it by
    // its outlines through shape repair: two undo steps (the addition, the
    // repair). Returns the text element, which the repair step then holds.
    CSVGElement *createTextElements(const QString &text, const QTextCharFormat &format, double x,
                                    double y);

    // --- Copy and paste as SVG text (svgcopypaste.cpp) -------------------------
    // The copy text of the selection, empty without one: every selected
    // element in z order (the selection list is sorted by z number), tear
    // lines left out, each preceded by the definitions and style rules it
    // refers to and followed by a blank line. No root, no declarations.
    QString selectionToSvgText();
    // While a text element is being edited, inserts the text at the caret.
    // Otherwise reads the text (wrapped in "<svg>" unless it holds one) into
    // a temporary document, gives everything fresh ids with the references
    // rewritten, moves the top-level nodes to the end of the root and selects
    // them. Either way one composite is pushed on the undo stack (also when
    // nothing was pasted) and returned.
    CActionComposite *pasteSvgText(const QString &text);
    // Pastes, then moves the selection so that the centre of its shapes'
    // bounds lands on the point (a second undo step). Without a shape in the
    // selection nothing is moved.
    void pasteSvgTextAt(const QString &text, const QPointF &point);
    // Wraps all the root's children into one new "g" (which takes the root's
    // "class" and has its holes marked); nothing with fewer than two.
    void groupAll();

    // --- Rendering to images (svgrendering.cpp, svgimagecutout.cpp) ---------
    // Paints every top-level shape through its own paint operation with the
    // painter's transform reset; matrix (identity when null) goes in front of
    // each shape's matrix.
    void paint(QPainter *painter, const CSVGMatrix *matrix);
    // Brings the geometry, matrix and tile entries of the element and its
    // shape descendants whose update is pending up to date.
    void updatePendingGeometry(CSVGElement *element);
    // The canvas viewport in pixels (each truncated); raises the background-
    // and marker-refresh flags.
    void setViewportSize(double width, double height);
    // exportImageCutout for every selected "image" element.
    void exportImageCutouts(const QString &folder);
    // Writes the image's bitmap, transparent outside the outlines of the
    // top-level shapes lying inside the image's bounds, as a PNG in the
    // folder, named by the element's id reduced to a plain file name. False
    // (nothing written) for a non-image, undecodable data, an id that gives
    // no usable name, or a failed write.
    bool exportImageCutout(CSVGElement *image, const QString &folder);

signals:
    void selectionChanged();
    void stateChanged();
    void toolChanged();
    void elementRemoved(CSVGElementShape *shape);

private:
    friend class CSVGElement;
    friend class CActionComposite;

    // Called by a composite's destructor: an open composite that goes away is
    // no longer open.
    void compositeDestroyed(const CActionComposite *composite);

    // --- Loading (svgdocumentload.cpp) ------------------------------------------
    // loadFromText for UTF-8 bytes, read in place.
    bool loadFromUtf8(const QByteArray &utf8, bool ungroup);
    // The steps after reading: find or make the root, apply its attributes.
    bool finishLoad(bool ungroup);
    // Dissolves one group with a parent inside the composite; the shapes moved
    // out of it are appended to movedShapes when given.
    void dissolveGroup(CActionComposite *composite, CSVGElement *group,
                       QList<CSVGElement *> *movedShapes = nullptr);

    // Called by an element's destructor: forget every reference to it.
    void elementDestroyed(CSVGElement *element);
    // Drops the element from the selection, the highlight, the tile index and
    // the markers; compares pointers only (the element may be half destroyed
    // or leaving for another document).
    void forgetElement(const CSVGElement *element);
    // Erases the id-map entries that point to the element.
    void forgetIdEntries(CSVGElement *element);

    // --- Style sheets (private) ---------------------------------------------
    // Drops a style element that leaves for another document from the list.
    void forgetStyleElement(CSVGElement *element);
    QList<CSVGElementStyle *> m_styleElements;

    // Id registry.
    bool m_idTracking = true;
    QMap<QString, CSVGElement *> m_idMap;
    CSVGNameSet m_usedIds;
    CSVGNameSet m_intersectingIds;
    int m_nextId = 0;
    bool m_elementCreated = false;

    // Defaults of new shapes and text.
    QString m_folder;
    QString m_defaultFontFamily;
    QString m_defaultFontSize;
    QString m_defaultStroke;
    QString m_defaultFill;
    QString m_defaultFillOpacity;
    QString m_defaultTextFill;
    QString m_defaultStrokeWidth;
    QString m_defaultDashArray;
    QString m_filePath;

    bool m_modified = false;
    QSize m_viewportSize;
    QSize m_canvasSize;
    CSVGElement *m_root = nullptr;
    QList<CSVGElement *> m_selection;
    CSVGElement *m_highlighted = nullptr;
    // Null until computed; reset by every selection change.
    QRectF m_selectionRect;
    CSVGMarkerSet m_markers;
    CSVGHandle m_hotHandle;
    CSVGMatrix m_viewMatrix;
    CSVGMatrix m_canvasMatrix;
    QRectF m_canvasRect;
    bool m_showGrid = true;
    bool m_showRule = true;
    QColor m_canvasColor;
    bool m_canvasBackground = false;
    int m_currentTool = 0;
    bool m_backgroundRefresh = true;
    bool m_markerRefresh = true;
    bool m_contentChanged = false;
    int m_textCaretIndex = -1;
    bool m_caretVisible = true;
    CSVGNameSet m_referencedIds;
    bool m_orientationMode = false;
    bool m_positionColor = false;
    bool m_showComment = false;
    double m_snapDistance = 5.0;
    QJsonArray m_customPositions;

    // Tile index: the cells by key, every tile in creation order, the tiles
    // each element is entered in (kept here so that a dying element, whose
    // shape part is already gone, is found by its address alone), and the
    // shapes too large to be split into cells.
    void clearTiles();
    void forgetTileEntries(const CSVGElement *element);
    void addToTileList(std::vector<CSVGElement *> &list, CSVGElement *element);
    std::map<qint64, CSVGTile *> m_tileMap;
    std::vector<std::unique_ptr<CSVGTile>> m_tiles;
    QHash<const CSVGElement *, std::vector<CSVGTile *>> m_tileEntries;
    std::vector<CSVGElement *> m_oversizedShapes;

    // Undo history; see the undo block above.
    CActionStack m_undoStack;
    CActionComposite *m_openComposite = nullptr;
};
