#pragma once

#include "canvas/embeddedpicture.h"
#include "document/svgdocument.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QGraphicsView>
#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class PlotCut;

class CanvasHost;
class CSVGRulerItem;
class QGraphicsLineItem;
class QKeyEvent;
class QTextCharFormat;
class CSVGScene;
class CSVGPieceLayer;
class CPasteBuffer;
class CSVGPlainTextSnapshot;
class QGraphicsPathItem;
class QPainter;
class SelectRubberBand;
class SVGCurveItem;
class SVGPathItem;

// The canvas of one document tab: shows its document through one CSVGScene,
// keeps the zoom against the screen's real size, and adds its own aids
// (measuring lines, outline template) to the scene. It reaches the main
// window only through its CanvasHost.
class CSVGView : public QGraphicsView
{
    Q_OBJECT

public:
    // host must outlive the view. The view has no Qt parent; a tab widget adopts it.
    explicit CSVGView(CanvasHost *host);
    ~CSVGView() override;

    CanvasHost *host() const { return m_host; }
    CSVGDocument &document() { return m_document; }
    const CSVGDocument &document() const { return m_document; }
    CSVGScene *svgScene() const { return m_scene.get(); }

signals:
    // A design read by openFile or recoverData landed (shown) or was refused.
    void loadEnded(bool shown);

public:
    // Path of the ".svg" file shown; empty for new and restored documents.
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    // "New File" plus a number, the autosave name of a restored document, or empty.
    QString documentName() const { return m_documentName; }
    void setDocumentName(const QString &name) { m_documentName = name; }

    // --- Zoom ---------------------------------------------------------------
    // 1.0 shows a design millimetre as a millimetre on the screen.
    double zoomFactor() const;
    // Zooms about a viewport point, which keeps the scene point under it.
    // The zoom stays within [smallestZoom(), "ZoomLimit"]; a request beyond a
    // bound lands on it.
    void zoomBy(double fx, double fy, const QPoint &at);
    // 0.001, or the zoom at which zoomToFit() shows the whole design when
    // that is smaller: a design hundreds of metres long must fit.
    double smallestZoom() const;
    // Zooms within the same bounds and centres on the page.
    void zoomCentered(double fx, double fy);
    // Fits the content (else the page) with a 2 % margin; actual size when
    // there is neither.
    void zoomToFit();

    // --- Loading (svgviewload.cpp) -------------------------------------------
    // Reads the file and builds its design off the window's thread, the
    // canvas busy and closed to input meanwhile; the design lands here on the
    // window's thread, then loadEnded(shown) follows: false when the file
    // could not be read or was refused (the operator was told why), the
    // document then as it was. A missing file gives an empty design.
    void openFile(const QString &path);
    // An autosaved design's bytes, read and landed the same way as loadData
    // reads them into an empty document; loadEnded(false) after a refusal
    // (the operator was told why).
    void recoverData(const QByteArray &data);
    // Whether a design is being read for this view; it lands when the event
    // loop comes to it.
    bool isLoading() const { return m_loading != nullptr; }
    // Whether a paste or a text is being made ready for the design off the
    // window's thread: the canvas is closed to input and offers no command
    // until it is in, so that the operator's commands keep their order.
    bool isPreparing() const;
    // isLoading() or isPreparing(): the view takes no command now.
    bool isBusy() const { return isLoading() || isPreparing(); }
    // Stops the reading still running: what it made is dropped, and no
    // loadEnded follows.
    void cancelLoad();
    // Adds SVG data to the document (loads it when the document is empty).
    void loadData(const QByteArray &data);
    // Loads filePath again; unsaved changes are dropped only when the user
    // agrees to it. A file that is gone or cannot be read changes nothing
    // (the operator is told why).
    void reloadFile();
    void setCanvasRect(const QRectF &rect);

    // True when something is selected; otherwise warns when asked and returns false.
    bool checkSelection(bool warn);

    // --- Overlay aids -------------------------------------------------------
    SelectRubberBand *rubberBand() const { return m_rubberBand; }
    // Finished measuring lines, kept until cancelRuler().
    const QList<CSVGRulerItem *> &rulers() const { return m_rulers; }
    // A finished measuring line in the scene.
    CSVGRulerItem *addRuler(const QLineF &line);
    // Deletes every finished measuring line.
    void cancelRuler();
    bool isTemplateShown() const { return m_templateShown; }

    // --- Position pick ------------------------------------------------------
    // Set by the text dialog's "Get Position": the next left press on the
    // canvas hands its scene point to that dialog instead of the tool.
    bool isPickingPosition() const { return m_pickingPosition; }
    void setPickingPosition(bool picking) { m_pickingPosition = picking; }
    const QList<QGraphicsPathItem *> &templateItems() const { return m_templateItems; }

    // --- Model album ----------------------------------------------------------
    // Kept for the main window: whether the reference pictures are shown beside
    // this design, and the picture URLs that belong to it.
    bool isModelAlbumShown() const { return m_modelAlbumShown; }
    void setModelAlbumShown(bool shown) { m_modelAlbumShown = shown; }
    QJsonArray modelAlbumImages() const { return m_modelAlbumImages; }
    void setModelAlbumImages(const QJsonArray &images) { m_modelAlbumImages = images; }

    // --- Input routing (svgviewinput.cpp, svgviewcursor.cpp) ----------------
    // The document's side of a left press, left release, move and right
    // release, each under viewMutex(); the pan pair runs without it.
    void pressToDocument(const QPointF &scenePoint);
    void releaseToDocument(const QPointF &scenePoint);
    void moveToDocument(const QPointF &scenePoint);
    void panStartToDocument(const QPointF &scenePoint);
    void panEndToDocument(const QPointF &scenePoint);
    // Ends the pen path or the rotation, else resets the nudge; always back
    // to the select tool with the arrow cursor.
    void endToolOnRightRelease();
    // Every key press on the canvas ends here (see event()).
    void handleKey(QKeyEvent *event);
    // Sets the cursor of a document cursor code; unknown codes change nothing.
    void setCursorCode(int code);
    // Held while the document handles a forwarded press, release or move.
    QMutex &viewMutex() { return m_viewMutex; }

    // The gesture aids, for the main window and tests.
    SVGCurveItem *curveItem() const { return m_curveItem; }
    SVGPathItem *penItem() const { return m_penItem; }
    CSVGRulerItem *currentRuler() const { return m_currentRuler; }
    QGraphicsLineItem *axisLine() const { return m_axisLine; }
    bool isLeftDown() const { return m_leftDown; }
    bool isRotating() const { return m_rotating; }
    bool isPanning() const { return m_panning; }
    QPointF rotationPivot() const { return m_rotationPivot; }
    // The outline points picked by the rubber bands of the pick tools.
    QPainterPath pickedRegion() const { return m_pickedRegion; }
    double partialExpandDistance() const { return m_partialExpandDistance; }
    // When the text caret last changed phase or a key moved it (ms since the
    // epoch); the caret keeps its phase for 500 ms after it.
    qint64 lastBlink() const { return m_lastBlink; }
    void setLastBlink(qint64 msecsSinceEpoch) { m_lastBlink = msecsSinceEpoch; }
    // The text dialog of the text tool; null when none is open.
    QDialog *textDialog() const { return m_textDialog.dialog.data(); }

    // --- Command methods (svgviewcommands.cpp) --------------------------------
    // Each command of the main window ends in one of these. Commands that
    // need a selection warn "No selected pieces!" and do nothing without one.
    void setDrawTool(int tool);
    void addNodeTool();
    void cutCurveTool();
    void deleteFeatureTool();
    void deletePointTool();
    void mirrorRightTool();
    void splitShapeTool();
    void partialExpandTool(double distance);
    void alignLeftTop();
    void alignLeftBottom();
    void autoGroup();
    void alignBottom();
    void alignHorLine();
    void alignHorSpace();
    void alignLeft();
    void alignRight();
    void alignTop();
    void alignVerLine();
    void alignVerSpace();
    void alignSameHeight();
    void alignSameSize();
    void alignSameWidth();
    void fillUrl(const QString &fragment);
    QString selectionHeightText();
    QString selectionWidthText();
    void OnZoomSize(int width, int height, bool finish);
    void OnOffsetSelection(double delta, double roundPrecision,
                           ClipperLib::JoinType joinType = ClipperLib::jtRound,
                           ClipperLib::EndType endType = ClipperLib::etClosedPolygon);
    void group();
    void ungroup();
    void mergeShapes();
    void lock();
    void unlockAll();
    void orientation(bool on);
    void toggleGrid();
    void toggleRule();
    void OnRepairData(int tolerance);
    void OnDel();
    void OnRedo();
    void OnUndo();
    void OnClear();
    void createTearLine(bool on);
    void setProperties(const QStringList &names, const QStringList &values, bool updateDefaults);

public slots:
    // Refreshes what derives from the document after a change: queues the
    // overlap check when the content changed and updates the size fields.
    // Hides QWidget::repaint on purpose: the scene redraws by itself.
    void repaint();
    // Shows or hides the outline template of the selected pieces.
    void createTemplate();
    // Turns the template into a cosmetic outline behind the pieces.
    void updateTemplate();

public:
    // --- Painting (svgviewpaint.cpp) ------------------------------------------------
    // Whether the canvas has pieces still to draw: a large design is drawn a
    // slice per paint, and the picture completes by itself.
    bool isDrawingPending() const;
    CSVGPieceLayer &pieceLayer() const { return *m_pieceLayer; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // The page, then the pieces from the piece layer.
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    // A hidden canvas keeps no pictures of its pieces.
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // --- Input routing (svgviewinput.cpp) -------------------------------------
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    // Swallows every key press into handleKey(): keys never reach the scene.
    bool event(QEvent *event) override;

private:
    // Zoom factors after the bounds; false when nothing may be scaled.
    bool clampZoom(double &fx, double &fy) const;
    // What zoomToFit() fits: the content (else the page) with a 2 % margin;
    // null when there is neither.
    QRectF fitRect() const;
    // The scale step that fits r into the viewport.
    double fitFactor(const QRectF &r) const;
    void showActualSize();
    // The steps after the document loaded the file at path: a refusal is
    // told (false), a design is fitted and checked and counts as saved. Its
    // hole marks are made unless they were made with the design.
    bool showLoadedFile(const QString &path, bool holesMarked = false);
    void attachPieceLayer();
    // Has the piece layer draw a further slice once the event loop turns.
    void scheduleDrawing();
    void drawMorePieces();
    // While the selection is dragged its pieces float in the piece layer.
    void followSelectionDrag();

    CanvasHost *m_host;
    SelectRubberBand *m_rubberBand = nullptr;
    QList<CSVGRulerItem *> m_rulers;
    CSVGRulerItem *m_currentRuler = nullptr;
    bool m_templateShown = false;
    bool m_pickingPosition = false;
    QList<QGraphicsPathItem *> m_templateItems;
    QTimer m_templateTimer;
    SVGCurveItem *m_curveItem = nullptr;
    SVGPathItem *m_penItem = nullptr;
    QString m_filePath;
    QString m_documentName;
    bool m_modelAlbumShown = false;
    QJsonArray m_modelAlbumImages;
    CSVGDocument m_document;
    // Declared after the document so that it goes first: its items find
    // their elements through the document until the end.
    std::unique_ptr<CSVGScene> m_scene;
    // Draws the scene's pieces; goes before the scene.
    std::unique_ptr<CSVGPieceLayer> m_pieceLayer;
    bool m_drawingScheduled = false;
    QElapsedTimer m_sinceLastPaint;

    // --- Input routing and command state --------------------------------------
    // Declared after the document: the pen path and the text dialog go
    // before it.
    void leftPress(QMouseEvent *event, const QPointF &p);
    void rightPress(const QPoint &pos, const QPointF &p);
    void penPress(const QPointF &p);
    // Hands the pen path to the document (which keeps it when it is long
    // enough) and removes its preview.
    void finishPenPath();
    void deleteCurveItem();
    void deleteAxisLine();
    // The rubber band's rectangle in scene units.
    QRectF rubberBandSceneRect() const;
    void deleteRubberBand();

    // Deletes a dialog still alive when the view goes.
    struct DialogSlot
    {
        QPointer<QDialog> dialog;
        ~DialogSlot();
    };

    QMutex m_viewMutex;
    QPoint m_pressPos;
    QPoint m_lastPos;
    bool m_leftDown = false;
    bool m_rotating = false;
    bool m_panning = false;
    QPointF m_rotationPivot;
    QGraphicsLineItem *m_axisLine = nullptr;
    QPainterPath m_pickedRegion;
    double m_partialExpandDistance = 0.0;
    qint64 m_lastBlink = 0;
    // The pen path being drawn: outside the tree until finishPath takes it.
    std::unique_ptr<CSVGElement> m_penPath;
    DialogSlot m_textDialog;

    // === Saving, printing, autosave, copy buffer and drops ====================
public:
    // --- Saving, printing and the cut hand-off (svgviewsave.cpp, svgviewprint.cpp)
    // Asks for a file ("save as", filter "svg(*.svg)", starting from the
    // document's folder) and saves there; name receives the chosen file's
    // name. False when the user cancels or the write fails.
    bool saveFileAs(QString &name);
    // Saves to filePath (asks for one when there is none; false when the
    // user cancels): the declaration, a line break and the plain document
    // text, in one atomic step. The window takes a snapshot of the design;
    // the text is made and written on the save thread (DesignWrites), and
    // the design counts as saved, its tab unmarked, once the file is whole.
    // A failed write warns with the file and the system's reason and leaves
    // the document modified.
    bool saveFile(QString &name);
    // Whether a save of this view is still being written.
    bool isSaving() const { return m_savesRunning > 0; }
    // Asks for a printer, then prints the design turned by -90 degrees from
    // the content's top-left corner, millimetre for millimetre.
    void print();
    // The drawing of print() on any painter: the plot text, grouped and
    // turned by -90 degrees, from the content's top-left corner at
    // dotsPerInch / 25.4 device pixels per millimetre.
    void renderForPrint(QPainter &painter, double dotsPerInch);
    // The road to the cut dialog: the overlap check now, the count of the
    // pieces to cut ("No pieces to cut!" without any), then the dialog.
    void plot();

    // --- Autosave and view timers (svgviewautosave.cpp) ----------------------
    // Stops the autosave timer when it runs and starts it again with
    // "AutoSaveInterval" seconds.
    void restartAutosaveTimer();
    // One autosave step: a snapshot of the design on this thread, its text
    // and the write on a thread of low priority. Only when the document is
    // modified and no write of this view runs.
    void autoSave();
    bool isSaveRunning() const { return m_saveRunning; }
    int autosaveTimerId() const { return m_autosaveTimerId; }
    int dropTimerId() const { return m_dropTimerId; }
    // The view's file in autosaveFolder(): a safe base name of the document
    // name (else of the file name), unique among live views and the folder's
    // files; empty until the first write claims it.
    QString autosaveName() const { return m_autosaveName; }
    // Whether the autosave file holds edits that no save to a file holds:
    // autosaving clears the document's modified flag, so this is what keeps
    // a design that was never saved from being lost when the view goes.
    bool hasUnsavedAutosave() const { return m_autosaveHoldsUnsaved; }
    // Whether the design holds edits no save to a file holds, autosaved or
    // not: what the tab's mark and the questions before dropping it follow.
    bool hasUnsavedChanges() const
    {
        return m_document.isModified() || m_autosaveHoldsUnsaved || isSaving();
    }
    // The user chose to drop the view's unsaved edits: the view's autosave
    // file goes with the view.
    void discardAutosave();
    // The design of this view was recovered from fileName in autosaveFolder():
    // that file stays until the view's own autosave holds the design (or the
    // design was saved or dropped), so a crash before then still finds it.
    void keepRecoveredAutosave(const QString &fileName);
    QString recoveredAutosave() const { return m_recoveredName; }
    // Whether a live view writes to or keeps the file of that name in
    // autosaveFolder(); such a file is no design left by an earlier run.
    static bool isAutosaveNameInUse(const QString &fileName);
    // "autosave" under the application's local data folder.
    static QString autosaveFolder();
    // Writes the text of the snapshot (UTF-8, with its declaration) to the
    // file name in autosaveFolder() through an atomic replace, using the
    // snapshot up; false when the name leads outside the folder or the write
    // fails. Safe on any thread.
    static bool writeAutosave(const QString &name, CSVGPlainTextSnapshot &snapshot);

    // --- Copy buffer and paste (svgviewclipboard.cpp) --------------------------
    // Where the last placed paste went; (0, 0) until one was placed here.
    QPointF pastePoint() const { return m_pastePoint; }
    // Tool 24 (paste placement), left press: when the copy buffer holds a
    // ghost, pastes there and ends in tool 0; true when it pasted. The input
    // routing then hands the same press to the document as a select press.
    bool pasteToolPress(const QPointF &scenePos);
    // Tool 24, pointer move: the ghost follows the pointer with a pen of
    // 0.5 / zoom factor.
    void pasteToolMove(const QPointF &scenePos);

public slots:
    // Fills the copy buffer from the selection and lets its ghost follow the
    // pointer here (tool 24); warns "No selected pieces!" without a selection.
    void OnCopy();
    // Pastes the copy buffer at pastePoint() (the clipboard's picture when it
    // holds no text) and returns to tool 0. A large copy is read and built
    // off the window's thread and lands after what was asked for before it;
    // the canvas and its commands wait for it meanwhile (isPreparing()).
    void OnPaste();

protected:
    void timerEvent(QTimerEvent *event) override;
    // Every drag is welcome; what a drop brings is sorted out in dropEvent.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    // ".svg" files open as tabs (and nothing else happens); otherwise SVG
    // text lands as one group centred on the drop point, then each picture
    // format present adds one picture centred there.
    void dropEvent(QDropEvent *event) override;

private:
    // The plot text in a document of its own, grouped, turned by -90 degrees
    // and moved to the origin; null when there is nothing to print.
    // The design as the cut dialog cuts it; null when the overlap check
    // refuses it (and has said why).
    std::unique_ptr<PlotCut> printSheet();
    static void paintPrintSheet(const PlotCut &sheet, QPainter &painter, double dotsPerInch);
    // The copy buffer of the application; null without the application object.
    static CPasteBuffer *copyBuffer();
    // The end of a write, back on this view's thread; recovered is the file
    // the write released when it was written.
    void autosaveFinished(bool written, const QString &recovered);
    // The end of a save to path, back on this view's thread.
    void saveFinished(const QString &path, bool written, const QString &reason);
    // Claims autosaveName() on first use.
    QString claimAutosaveName();
    // The view's names in the autosave folder are free again.
    void releaseClaims();
    // From the destructor, without waiting for a write still running: once
    // the writes of this view have ended, writes once more when edits are in
    // no file yet (or the last write failed), removes its files when the
    // design was saved or dropped, and releases the recovered file once its
    // own file holds the design.
    void finishAutosave();
    // Drop helpers (svgviewdrop.cpp).
    void dropSvgText(const QByteArray &utf8, const QPointF &scenePoint);
    // Pastes what read makes (CSVGCopyPaste::readApart and the like, run on
    // the shared pool) at the point once it is ready and what was asked for
    // before it is in; pasteAtOnce does the paste on this thread when it can
    // no longer take the document read (a text is being edited by then).
    void pasteWhenReady(std::function<std::unique_ptr<CSVGDocument>(QThread *owner)> read,
                        const QPointF &point, std::function<void()> pasteAtOnce);
    // What follows a paste: the overlaps checked, drawn, tool 0.
    void pasteLanded();
    bool dropPicture(const QString &format, const QByteArray &base64, const QPointF &scenePoint);

    int m_autosaveTimerId = -1;
    int m_dropTimerId = -1;
    bool m_saveRunning = false;
    bool m_autosaveHoldsUnsaved = false;
    int m_savesRunning = 0;
    // Whether the running autosave, and the last save still running, wrote
    // their file; null when none runs.
    std::shared_ptr<std::atomic<bool>> m_autosaveOutcome;
    std::shared_ptr<std::atomic<bool>> m_fileSaveOutcome;
    QString m_autosaveName;
    QString m_recoveredName;
    QPointF m_pastePoint;

    // === Cloud save (svgviewcloud.cpp) ==========================================
public:
    // Hands the document text (declaration without line break, viewBox kept)
    // and a 300 x 300 preview to the cloud-save dialog, run modally over the
    // view. The preview is drawn from the text without any viewBox so that it
    // shows the pieces at their own scale. The document's modified state is
    // left as it was: nothing was written locally.
    void saveToCloud();
    // text with every viewBox attribute removed, each match as short as it can be.
    static QString withoutViewBox(const QString &text);

    // === Nesting entry and pictures (svgviewnesting.cpp, svgviewpictures.cpp) ===
public:
    // The nesting command: with a selection, checks its pieces (each must keep
    // at least 3 points after simplification; a group of separate pieces is
    // refused), then asks the service for the account type; the reply goes
    // to onAccountTypeReply. Returns before the reply arrives.
    void vavoZarazSelection();
    // The account type reply of the nesting command: online nesting for a
    // non-zero "allowtype", else the local placement; an accepted dialog moves
    // the arranged pieces to the page's left-bottom corner. A reply without
    // a "data" object does nothing.
    void onAccountTypeReply(const QString &reply);

    // Inserts the picture file as an image element at (0, 0), as large as
    // its stated resolution makes it; a missing or unreadable file does
    // nothing, and a file that is no picture the canvas draws is refused with
    // a message. Only the header is read here: the file is read and its text
    // built off the GUI thread, and the picture goes in when that is done.
    void insertImageFile(const QString &path);
    // Traces a photo chosen by the user into path elements: the outlines as
    // they come (imageContour) or with holes simplified to polygons
    // (vectorEngine). Only the first chosen file is used. No undo step.
    void imageContour();
    void vectorEngine();
    // Places the text dialog's text at the point as
    // TextPlacement::createTextElements does, its outlines made off the
    // window's thread; it goes in after what was asked for before it (as a
    // picture does) and marks the design changed then.
    void placeTextWhenReady(const QString &text, const QTextCharFormat &format,
                            const QPointF &point);

private:
    void traceChosenPicture(int mode);
    enum class PicturePlace { TopLeftAt, CentredOn };
    // Puts the picture in at the point once it is ready, after the pictures
    // asked for before it; see placePicture.
    void placePictureWhenReady(const QFuture<EmbeddedPicture> &future, PicturePlace place,
                               const QPointF &point, const QString &file);
    // Puts in what was made ready (pictures, texts), in the order asked for.
    void placeReadyWork();
    // Runs place once preparing has finished and what was asked for before
    // it is in; the canvas is busy until then, and closed to input and to
    // commands while work that closes it (pastes, texts) waits. cancelled,
    // when given, is raised once the work is no longer wanted (placed, or
    // the view gone).
    // it is in; the canvas is busy until then.
    void placeWhenReady(std::unique_ptr<QFutureWatcherBase> preparing, std::function<void()> place,
                        bool closes = false,
                        std::shared_ptr<std::atomic<bool>> cancelled = nullptr);
    // Opens the canvas to input again once nothing closes it.
    void openWhenIdle();
    // Puts the picture in as large as it measures, at or centred on the
    // point; one that is not valid is left out, with a message naming the
    // file it came from (none without one).
    void placePicture(const EmbeddedPicture &picture, PicturePlace place, const QPointF &point,
                      const QString &file);

    // Raises the flag of work nobody waits for any more.
    struct CancelOnDrop
    {
        std::shared_ptr<std::atomic<bool>> flag;
        CancelOnDrop(std::shared_ptr<std::atomic<bool>> f = nullptr) : flag(std::move(f)) {}
        CancelOnDrop(CancelOnDrop &&) = default;
        CancelOnDrop &operator=(CancelOnDrop &&) = default;
        ~CancelOnDrop()
        {
            if (flag)
                flag->store(true);
        }
    };
    struct PendingWork
    {
        std::unique_ptr<QFutureWatcherBase> preparing;
        std::function<void()> place;
        bool closes = false;
        CancelOnDrop cancel;
    };
    // In the order they were asked for.
    std::vector<PendingWork> m_pendingWork;

    // === Loading off the window's thread (svgviewload.cpp) ======================
    using LoadedDesign = std::shared_ptr<CSVGDocument>;
    // Starts the reading (one of CSVGDocument's read...Apart), after
    // cancelling one still running; land runs on this thread with the
    // design read.
    void startLoad(std::function<LoadedDesign(QThread *owner)> read,
                   std::function<bool(CSVGDocument &loaded)> land);
    void landLoadedDesign();
    std::unique_ptr<QFutureWatcher<LoadedDesign>> m_loading;
    std::shared_ptr<std::atomic<bool>> m_loadCancelled;
    std::function<bool(CSVGDocument &loaded)> m_landLoaded;
};
