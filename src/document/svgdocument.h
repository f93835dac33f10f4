#pragma once

#include "document/idtable.h"
#include "document/svgactionstack.h"
#include "document/svgmarkers.h"
#include "document/svgpointergesture.h"
#include "document/svgtiles.h"
#include "model/svgelement.h"
#include "model/svgelementsnapshot.h"
#include "model/svgelementstyleable.h"
#include "model/svgmatrix.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QPolygonF>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <clipper.hpp>

#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

class CActionBase;
class CActionComposite;
class CSVGRect;
class CSVGCopyPaste;
class CSVGElementShape;
class CSVGOverlapCheck;
class CSVGRotation;
class CSVGElementStyle;
class CSVGStyleRule;
class QPainter;
class QPainterPath;
class QThread;

// One SVG design in memory with the editor state around it. The document is
// itself an element (tag "document") whose children are the top-level nodes
// of the design; one of them is the root "svg" element holding the drawing.
//
// The document holds the design's tree, its selection, its undo history, its
// files and the concerns it owns (the overlap check, copy and paste); the
// editing commands are functions of src/editing that take the document.
//
// A document and its elements are used by one thread at a time.
class CSVGDocument : public CSVGElement
{
    Q_OBJECT

public:
    // Every id that counts as taken: asked for each element made, moved in or
    // put back, and ids share long prefixes ("path_1234..."), so hashed.
    using IdSet = CSVGIdSet;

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
    // Puts the parent's children in the order of the list (entries that are
    // not its children, and repeats, are skipped); children not listed are
    // deleted. One pass, however many children there are.
    void setChildOrder(CSVGElement *parent, const QList<CSVGElement *> &order);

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
    // Without moveToOrigin "originx" and "originy" move nothing (text that
    // this program wrote from a design already moved).
    bool loadFromText(const QString &text, bool ungroup, bool moveToOrigin = true);
    // loadFromText for UTF-8 bytes, read in place.
    bool loadFromUtf8(const QByteArray &utf8, bool ungroup, bool moveToOrigin = true);
    // Reads the file in its encoding (CSVGFileEncoding) and loads it
    // ("general/ungroup" from the settings). False for an empty path (nothing
    // changes), for a missing file, and for a file readFile() refuses: the
    // document is then empty but for a new root, and loadError() says why
    // (empty for a missing file).
    bool loadFile(const QString &path);
    // A design file's bytes made ready for the reader, without touching any
    // document. Refused: the file cannot be opened, its encoding is refused
    // (CSVGFileEncoding), or it holds no drawing: neither an "svg" element
    // nor a fragment of elements (junk, an empty file).
    // error says why whenever the file is not Read.
    enum class FileRead { Read, Missing, Refused };
    static FileRead readFile(const QString &path, QByteArray &utf8, QString &error);
    // loadFile of the text readFile() gave for the path.
    bool loadReadFile(const QString &path, const QByteArray &utf8);

    // --- Reading a design apart, off the window's thread ----------------------
    // What a design read apart takes from the document it is meant for: the
    // canvas size, the id counter and the "general/ungroup" setting, taken
    // on the window's thread before the reading starts.
    struct LoadBasis
    {
        QSize canvasSize;
        int nextId = 0;
        bool ungroup = false;
    };
    LoadBasis loadBasis() const;
    // A design file as loadFile reads it, or outside data as appendSvgData
    // reads it into an empty design, read and built into a document of its
    // own, its hole marks made (updateHoleMarks). Runs on any thread: it
    // reads no setting of the editor's and touches no other document. The
    // document and its elements are handed to the owner thread at the end.
    // Null when Cancellation::requested() ends it early.
    static std::unique_ptr<CSVGDocument> readFileApart(const QString &path, const LoadBasis &basis,
                                                       QThread *owner);
    static std::unique_ptr<CSVGDocument> readDataApart(const QByteArray &data,
                                                       const LoadBasis &basis, QThread *owner);
    // Takes the design loaded apart in place of this one's: as loadFile (or
    // appendSvgData into an empty design) leaves it, without selection or
    // undo steps, unmodified. When the loaded design was refused: false with
    // loadError() set, and this design stays as it was. loaded is left empty.
    bool takeLoaded(CSVGDocument &loaded);
    // loadReadFile into a new design that then takes this one's place: when
    // the loader refuses the text, false with loadError() set, and this
    // design, its selection and its undo history stay as they were.
    bool reloadReadFile(const QString &path, const QByteArray &utf8);
    // Loads the elements as loadFromText loads their text alone, without a
    // root around them: a new root takes them.
    void loadFragmentFromSnapshots(const std::vector<CSVGElementSnapshot> &elements);
    // Adds SVG data below the existing drawing with fresh ids; into an empty
    // drawing it loads as loadFromText does. False, with nothing added and
    // loadError() set, when the data's encoding is refused.
    bool appendSvgData(const QByteArray &data);
    // Why the last loadFile or appendSvgData refused; empty after a success.
    QString loadError() const { return m_loadError; }
    // Whether the file the last loadFile read ends early (a file cut short):
    // what came before the break was loaded.
    bool loadEndedEarly() const { return m_loadEndedEarly; }
    // Letters a design opened from outside (loadFile, appendSvgData) may
    // hold in its texts, tref characters counted: each is laid out and
    // outlined on every pass of the cut road, and a file of more would keep
    // the operator waiting for minutes. More are refused.
    static constexpr int MaxLetters = 50000;

    // --- Preparing SVG text for writing ---------------------------------------
    // Declares on the root the SVG and XLink namespaces, version 1.1 and a
    // namespace for every prefix used by a tag or attribute name.
    void prepareNamespaces();
    // What prepareNamespaces declares, as (attribute, value) pairs: the
    // attributes the root always gets, and the declarations the prefixes of
    // these names need where the root has none yet.
    static QVector<QPair<QString, QString>> rootNamespaceAttributes();
    static QVector<QPair<QString, QString>> prefixDeclarations(const CSVGNameSet &names);
    // Rebuilds the set of ids that paint servers, links and CSS rules refer to.
    void collectReferencedIds();

    // --- Ungrouping (svgungroup.cpp) -----------------------------------------------
    // Dissolves every selected "g" into its parent as one undo step: its
    // children stand where it stood, shapes take over its matrix and its paint
    // and become the selection. Nothing (and no undo step) without a "g".
    void ungroupSelection();
    // Copies "fill", "fill-opacity", "stroke", "stroke-opacity" and "opacity"
    // from the group to the child where the group has a value and the child
    // none, one recorded attribute action each. Nothing when one is missing.
    void mergeGroupStyle(CActionComposite *composite, CSVGElement *group, CSVGElement *child);
    // Dissolves one group with a parent inside the composite; the shapes moved
    // out of it are appended to movedShapes when given.
    void dissolveGroup(CActionComposite *composite, CSVGElement *group,
                       QList<CSVGElement *> *movedShapes = nullptr);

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
    // Ask for what a walk over thousands of pieces reads in the document's
    // tables for an element a few pieces ahead (see Prefetch): its id-map
    // slot and id text once the element's own lines have come (they hold its
    // id; registering: the used-id slot and its list of registered ids too).
    void prefetchIdEntries(const CSVGElement *element, bool registering) const;
    bool isIdTracking() const { return m_idTracking; }
    void setIdTracking(bool on) { m_idTracking = on; }
    const IdSet &usedIds() const { return m_usedIds; }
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
    // its content moves into the target; afterwards its used ids are its own
    // (the root's, the kept and the fresh ones), not the target's. The ids of
    // kept.ids that usedIds does not hold, and the class names of
    // kept.classes, stay as they are. Registered: the id map then holds the
    // renewed ids; MovedOut: it is left empty, for a caller that moves every
    // element below the root into the target next, which registers them
    // there (registered here first, the move would only erase them again).
    struct KeptNames
    {
        IdSet ids;
        CSVGNameSet classes;
    };
    enum class RenewedIds { Registered, MovedOut };
    void renewIds(const IdSet &usedIds, const KeptNames &kept = KeptNames(),
                  RenewedIds registration = RenewedIds::Registered);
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
    // while still recording. A selection drag not yet written lands first.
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
    // For a walk that takes every selected piece out of the tree: the list is
    // emptied at once, the walk hands each piece to unselectTakenPiece() while
    // it holds the piece's lines, and clearSelection() follows it, visiting
    // no piece again (a whole design's pieces no longer fit the cache).
    void emptySelectionList();
    void unselectTakenPiece(CSVGElement *piece);
    // Clears the selection, then selects every shape child of the root in
    // green and raises the marker-refresh flag. Nothing without a root.
    void selectAll();
    void clearHighlight();
    // Rebuilds every marker and raises the marker-refresh flag.
    void refreshMarkers();
    // Depth-first z numbers from counter + 1 on; an element without an id
    // gets newId(its tag name).
    void numberElements(CSVGElement *element, int &counter);
    // numberElements from the root with counter 0.
    void numberAll();
    // While a batch is open (a composite step being undone or redone, a
    // command that selects many pieces), requestRenumber and
    // requestMarkerRefresh only note the request, and so does every change
    // of the selection; the outermost batch's end numbers the document,
    // rebuilds the markers and emits selectionChanged() once. Without a
    // batch they run at once. Whatever follows the selection (the canvas's
    // frame and colours) then follows it once per command, not once per
    // selected piece.
    class RefreshBatch
    {
    public:
        explicit RefreshBatch(CSVGDocument *document);
        ~RefreshBatch();
        RefreshBatch(const RefreshBatch &) = delete;
        RefreshBatch &operator=(const RefreshBatch &) = delete;

    private:
        CSVGDocument *const m_document;
    };
    void requestRenumber();
    void requestMarkerRefresh();
    bool isRenumberPending() const { return m_renumberPending; }
    // For a step that has put back exactly what it removed while the
    // numbering was current, with nothing changed in between: the elements
    // kept their numbers and ids, so the numbering is current again and the
    // renumbering the put-back asked for is dropped.
    void keepRestoredNumbering();
    // For a caller that clears the selection as soon as this scope ends (the
    // undo and redo entries): while it is open, selecting an element only
    // drops the point picks of a piece selected anew, as a selection does,
    // and a marker rebuild is not asked for. Marking, listing, announcing and
    // then dropping every piece a step puts back would cost a pass over all
    // of them that nobody sees. Unselecting works as always, except that the
    // markers and picked handles stay for the clear to take.
    class SelectionDropped
    {
    public:
        explicit SelectionDropped(CSVGDocument *document);
        ~SelectionDropped();
        SelectionDropped(const SelectionDropped &) = delete;
        SelectionDropped &operator=(const SelectionDropped &) = delete;

    private:
        CSVGDocument *const m_document;
    };
    // True inside a SelectionDropped scope: what a step selects there is
    // order-free, so a walk may select each element as it puts it back.
    bool isSelectionDropped() const { return m_selectionDroppedDepth > 0; }
    // --- End of undo history and selection steps ---------------------------------

    // --- Selection ------------------------------------------------------------
    QList<CSVGElement *> getSelection() const { return m_selection; }
    // The selection itself, for a loop that does not change it.
    const QList<CSVGElement *> &selectedElements() const { return m_selection.items(); }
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
    // changes (selecting, unselecting, clearing) or a selected piece, or an
    // element inside one, announces a change.
    QRectF selectionRect();
    // Forgets the cached selectionRect(): the selected pieces moved.
    void invalidateSelectionRect() { m_selectionRect = QRectF(); }
    bool isSelected(const CSVGElement *element) const
    {
        return element && element->m_selected && element->m_document == this;
    }
    // The same members in another order: sorted (stable) by less, or in the
    // order of the list, which holds the selected elements only.
    void sortSelection(bool (*less)(CSVGElement *, CSVGElement *));
    void setSelectionOrder(const QList<CSVGElement *> &order);
    // True when no member of the selection has a smaller z number than one
    // before it (as lessByZNumber orders them), known without reading the
    // members: kept by selecting in that order (a whole design selected),
    // lost by any other order and by numbering while anything is selected.
    bool isSelectionInDrawingOrder() const { return m_selectionInDrawingOrder; }
    // Emits selectionChanged() now, or once when the open refresh batch ends.
    void announceSelectionChanged();
    // Room for up to count more selected pieces and their markers, asked
    // before selecting thousands: each table grows once, not by doubling.
    void reserveSelection(int count);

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
    // The same for a box already taken.
    bool crossesCanvasEdge(const QRectF &box) const;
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
    bool isSnapTool() const;
    int textCaretIndex() const { return m_textCaretIndex; }
    void setTextCaretIndex(int index) { m_textCaretIndex = index; }
    bool isEditingText() const { return m_textCaretIndex >= 0; }
    bool isCaretVisible() const { return m_caretVisible; }
    void setCaretVisible(bool visible);

    // --- Modified and refresh flags -------------------------------------------
    // Grows with every change of an attribute, a text, an id or the tree
    // below the document, and with every geometry invalidation (never with
    // lazily rebuilt caches or recomputed matrices): what is derived from
    // other elements' attributes (the copy a "use" shows) is current while
    // the number it was derived at stays.
    quint64 geometryRevision() const { return m_geometryRevision; }
    void noteGeometryChange() { ++m_geometryRevision; }
    // An element of this document gained or lost its tear-line mark (see
    // hasTearLine); called by the element.
    void noteTearLineMark(bool marked) { m_tearLineMarks += marked ? 1 : -1; }
    // Grows with every change of what numberAll() reads or writes: the tree
    // below the document, an element left without id, a numbering. While it
    // stays, the z numbers and ids are as they were.
    quint64 orderRevision() const { return m_orderRevision; }
    void noteOrderChange() { ++m_orderRevision; }
    // Whether every element holds the z number and id numberAll() would give
    // it now: nothing changed the order since the last numberAll().
    bool isNumberingCurrent() const { return m_numberedRevision == m_orderRevision; }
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

    // --- Online nesting -------------------------------------------------------------
    // The id of the online nesting job running for this design; empty when
    // none runs. Closing its tab or the program asks first while it is set.
    QString onlineNestingJob() const { return m_onlineNestingJob; }
    void setOnlineNestingJob(const QString &job) { m_onlineNestingJob = job; }

    // --- Reference set and custom positions -------------------------------------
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
    void setDefaultStroke(const QString &value)
    {
        m_defaultStroke = value;
        forgetNewShapeStyle();
    }
    QString defaultFill() const { return m_defaultFill; }
    void setDefaultFill(const QString &value)
    {
        m_defaultFill = value;
        forgetNewShapeStyle();
    }
    QString defaultFillOpacity() const { return m_defaultFillOpacity; }
    void setDefaultFillOpacity(const QString &value)
    {
        m_defaultFillOpacity = value;
        forgetNewShapeStyle();
    }
    QString defaultTextFill() const { return m_defaultTextFill; }
    void setDefaultTextFill(const QString &value) { m_defaultTextFill = value; }
    QString defaultStrokeWidth() const { return m_defaultStrokeWidth; }
    void setDefaultStrokeWidth(const QString &value)
    {
        m_defaultStrokeWidth = value;
        forgetNewShapeStyle();
    }
    QString defaultDashArray() const { return m_defaultDashArray; }
    void setDefaultDashArray(const QString &value)
    {
        m_defaultDashArray = value;
        forgetNewShapeStyle();
    }

    // Sort order by z number; false when either element is null.
    static bool lessByZNumber(const CSVGElement *first, const CSVGElement *second);

    // --- New shapes (svgpathelementcreation.cpp) ---------------------------------
    // A new "path" element drawing the painter path, not attached to any
    // parent (the caller places it and records undo): stroke, stroke width
    // and dash array from the defaults of new shapes, "stroke-opacity" 1, no
    // fill; one absolute segment per move, line and cubic of the path, and a
    // closing segment when the path ends where it starts. Its matrix and
    // geometry are up to date.
    std::unique_ptr<CSVGElement> createPathElement(const QPainterPath &path);
    // The style every new shape starts with: "stroke", "stroke-width" and
    // "stroke-dasharray" from the defaults of new shapes and "stroke-opacity"
    // 1, and with withFill also "fill" and "fill-opacity" from the defaults.
    void applyNewShapeStyle(CSVGElement *element, bool withFill) const;

    // --- Hole marks (svgholemarks.cpp) --------------------------------------------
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
    // Marks the holes of every drawable top-level group not marked yet.
    void updateHoleMarks();

    // --- Overlap check (svgoverlapcheck.cpp) ----------------------------------
    // The document's overlap check and its findings.
    CSVGOverlapCheck &overlapCheck() { return *m_overlapCheck; }
    const CSVGOverlapCheck &overlapCheck() const { return *m_overlapCheck; }
    // Whether cutting may go on: false, after a warning, when a flagged piece
    // lies on the canvas or any piece (tear lines included) crosses its edge;
    // false without a message when there is no root.
    bool confirmNoIntersection();

    // --- Rotation gesture (svgrotation.cpp) --------------------------------------
    // Turns the selected shapes about the pivot by the step (degrees) added
    // to the angle of the gesture; the first call of a gesture opens one
    // transform step, the call with finish closes it, ends the gesture and
    // reselects. Nothing is turned with an empty selection or a tear line in
    // the drawing, but a finishing call always ends the gesture.
    void rotateSelection(double step, const QPointF &pivot, bool finish);
    // The object of the running gesture; null outside one.
    CSVGRotation *rotation() const { return m_rotation.get(); }

    // Strips a design may be cut into at most: more are refused, whatever
    // asks for them (a tiny frame length would make millions).
    static constexpr int MaxPlotStrips = 10000;
    // Whether any drawable leaf of the design carries a tear line.
    bool hasTearLine() const override;

    // --- Copy and paste as SVG text (svgcopypaste.cpp) -------------------------
    // The document's copy and paste of its selection.
    CSVGCopyPaste &copyPaste() { return *m_copyPaste; }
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

    // --- Pointer gesture (svgdocumentgesture.cpp) -----------------------------------
    // The canvas hands over left-button input in document millimetres to the
    // tool state machine (src/editing/toolstatemachine.h); every handler
    // answers one of these cursor codes, which the canvas shows.
    enum CursorCode {
        CursorArrow = 0,
        CursorDraw = 1,
        CursorMove = 4,
        CursorOpenHand = 5,
        CursorSelect = 6,
        CursorClosedHand = 7,
        CursorDrawCopy = 8,
        CursorSizeHorizontal = 9,
        CursorSizeVertical = 10,
        CursorSizeBackDiagonal = 11, // "/"
        CursorSizeForwardDiagonal = 12, // "\\"
    };
    // Whether the held button is dragging the selection in the select tool,
    // and by how much the drag has moved it so far (in the root's units).
    bool isDraggingSelection() const;
    QPointF selectionDragOffset() const { return m_gesture.dragOffset; }
    // How far the drag has moved the selection beyond where its elements
    // stand: a drag writes the pieces once, when it ends (the release, an
    // Escape, the end of its undo step), and until then the canvas shows
    // them moved by this much.
    QPointF pendingDragOffset() const { return m_gesture.dragPending; }
    // The shape the current drawing gesture made and the undo action that
    // added it; a tool switch removes only this shape when it stayed too
    // small, and only while that action is the newest done one.
    void setGestureElement(CSVGElement *element, const CActionBase *addition);
    CSVGElement *gestureElement() const { return m_gesture.gestureElement; }
    QPointF pressPoint() const { return m_gesture.pressPoint; }
    QPointF lastPoint() const { return m_gesture.lastPoint; }
    bool isButtonDown() const { return m_gesture.buttonDown; }
    bool isPanning() const { return m_gesture.panning; }
    // The document's own rubber band of tool 0 (width and height may be negative).
    QRectF rubberBand() const { return m_gesture.rubberBand; }
    CSVGHandle snapHandle() const { return m_gesture.snapHandle; }
    // The pointer gesture the tool state machine moves.
    CSVGPointerGesture &pointerGesture() { return m_gesture; }
    const CSVGPointerGesture &pointerGesture() const { return m_gesture; }
    // Writes the pending drag of the selection into its elements.
    void landSelectionDrag();
    // The tools in which a rubber band picks outline points (21-23, 27-31);
    // their shapes show their outline points.
    static bool isPickTool(int tool);
    bool isPickTool() const { return isPickTool(m_currentTool); }

signals:
    void selectionChanged();
    void stateChanged();
    void toolChanged();
    void elementRemoved(CSVGElementShape *shape);

private:
    friend class CSVGElement;
    friend class CActionComposite;
    // Copy and paste work on the selection and the undo history as the
    // document's own commands do.
    friend class CSVGCopyPaste;

    // Called by a composite's destructor: an open composite that goes away is
    // no longer open.
    void compositeDestroyed(const CActionComposite *composite);
    // Drops the shared style of new shapes (svgpathelementcreation.cpp).
    void forgetNewShapeStyle();

    // --- Loading (svgdocumentload.cpp) ------------------------------------------
    // The steps after reading: find or make the root, apply its attributes.
    bool finishLoad(bool ungroup, bool moveToOrigin = true);
    // Loads the elements as loadFromText loads their text inside "<svg>",
    // after the text head (read as text).
    void loadFromSnapshots(const std::vector<CSVGElementSnapshot> &elements,
                           const QString &head = QString());
    // loadFile and appendSvgData (into an empty design) with the setting given.
    bool loadFileWith(const QString &path, bool ungroup);
    bool loadDataWith(const QByteArray &raw, bool ungroup);
    // Outside data as UTF-8, with the grid, rule and refreshes an outside
    // design brings; false (and the reason kept) if it cannot be decoded.
    bool takeOutsideData(const QByteArray &raw, QByteArray &utf8);
    // Hands the document and every element to the thread (on the thread
    // that holds them now).
    void handTo(QThread *thread);
    // The end of readFileApart and readDataApart.
    static std::unique_ptr<CSVGDocument> finishedApart(std::unique_ptr<CSVGDocument> document,
                                                       QThread *owner);
    // loadFromUtf8 for data from outside: false, with loadError() set and
    // the document empty but for a new root, when it holds more than
    // MaxLetters letters.
    bool loadOutsideUtf8(const QByteArray &utf8, bool ungroup);
    // What loading a file does before reading: a cleared document with grid,
    // rulers and refreshes on and the file's folder remembered.
    void startFileLoad(const QString &path);

    // Called by an element's destructor: forget every reference to it.
    void elementDestroyed(CSVGElement *element);
    // Drops the element from the selection, the highlight, the tile index and
    // the markers; compares pointers only (the element may be half destroyed
    // or leaving for another document).
    void forgetElement(CSVGElement *element);
    // Erases the id-map entries that point to the element.
    void forgetIdEntries(CSVGElement *element);
    // The hash the id map files id under for the element: the element's own
    // id (an undo putting pieces back, a drop) with the hash it keeps, its
    // text not read; any other id hashed.
    static uint idMapHash(const CSVGElement *element, const QString &id);
    // Marks an element whose CTM was before until it moved: its handles move
    // along when only the translation changed, else they are measured anew.
    void remarkMoved(CSVGElement *element, const CSVGMatrix &before);
    // Called by an element that announced a change: the cached selection
    // rectangle goes when the element is, or lies inside, a selected piece.
    void elementChanged(const CSVGElement *element);

    // Made with the document, so that overlapCheck() and copyPaste() always
    // have one.
    std::unique_ptr<CSVGOverlapCheck> m_overlapCheck;
    std::unique_ptr<CSVGCopyPaste> m_copyPaste;

    // --- Style sheets (private) ---------------------------------------------
    // Drops a style element that leaves for another document from the list.
    void forgetStyleElement(CSVGElement *element);
    QList<CSVGElementStyle *> m_styleElements;

    // Id registry.
    bool m_idTracking = true;
    // Elements enter it through registerId() alone: an element's note that the
    // map holds no entry for it (m_ownIdUnmapped) is cleared there.
    CSVGIdTable<CSVGElement *> m_idMap;
    IdSet m_usedIds;
    // While renewIds() runs: the target's used ids, which newId() avoids too.
    const IdSet *m_outsideUsedIds = nullptr;
    int m_nextId = 0;
    bool m_elementCreated = false;

    // Defaults of new shapes and text.
    QString m_folder;
    QString m_onlineNestingJob;
    QString m_defaultFontFamily;
    QString m_defaultFontSize;
    QString m_defaultStroke;
    QString m_defaultFill;
    QString m_defaultFillOpacity;
    QString m_defaultTextFill;
    QString m_defaultStrokeWidth;
    QString m_defaultDashArray;
    // The style of new shapes made from the defaults above, without and with
    // fill, shared by the shapes made until a default changes.
    mutable std::shared_ptr<const CSVGElementStyleable::SharedStyle> m_newShapeStyles[2];
    QString m_filePath;

    bool m_modified = false;
    quint64 m_geometryRevision = 1;
    // How many elements that belong to this document carry the tear-line
    // mark, in the tree or not: while none does, hasTearLine() answers
    // without a walk over every piece, which it is asked for on every move.
    int m_tearLineMarks = 0;
    quint64 m_orderRevision = 1;
    quint64 m_numberedRevision = 0;
    QString m_loadError;
    bool m_loadEndedEarly = false;
    QSize m_viewportSize;
    QSize m_canvasSize;
    CSVGElement *m_root = nullptr;
    // Its members carry m_selected.
    SlottedList<CSVGElement, &CSVGElement::m_slotInSelection> m_selection;
    bool m_selectionInDrawingOrder = true;
    int m_refreshBatchDepth = 0;
    int m_selectionDroppedDepth = 0;
    bool m_renumberPending = false;
    bool m_markerRefreshPending = false;
    bool m_selectionChangedPending = false;
    CSVGElement *m_highlighted = nullptr;
    // Null until computed; reset by every selection change and by every
    // announced change of a selected piece.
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

    // Where the pointer gesture of the tools stands.
    CSVGPointerGesture m_gesture;

    // The running rotation gesture (svgrotation.cpp).
    struct RotationDeleter
    {
        void operator()(CSVGRotation *rotation) const;
    };
    std::unique_ptr<CSVGRotation, RotationDeleter> m_rotation;
};
