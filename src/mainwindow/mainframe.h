#pragma once

#include "canvas/canvashost.h"
#include "services/blockingdownload.h"

#include <QByteArray>
#include <QJsonArray>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QRectF>

#include <array>
#include <functional>
#include <memory>

class CSVGView;
class CTabWidgetEx;
class CToolButtonColorMenu;
class CToolButtonComboxMenu;
class QComboBox;
class QFontComboBox;
class MainFrameDialogLauncher;
class QAction;
class QDir;
class QDockWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QToolBar;

// The editor's main window: one canvas per document tab, the size and
// position displays, the preview dock with the design's reference pictures
// and the "Model Album" window. The canvases reach it through CanvasHost.
class CMainFrame : public QMainWindow, public CanvasHost
{
    Q_OBJECT

public:
    // The editor's commands, in the order of the action table.
    enum Action {
        ActImport,
        ActExport,
        ActImportFile,
        ActShare,
        ActSave,
        ActCutting,
        ActPrinting,
        ActCanvas,
        ActUndo,
        ActRedo,
        ActDelete,
        ActClear,
        ActCopy,
        ActPaste,
        ActLine,
        ActRectangle,
        ActCircle,
        ActEllipse,
        ActPolyline,
        ActPolygon,
        ActPen,
        ActText,
        ActImage,
        ActPrintImage,
        ActProjection,
        ActAddNode,
        ActDelFeature,
        ActOrientation,
        ActMovePoint,
        ActExpand,
        ActScale,
        ActAlignLeftTop,
        ActBottom,
        ActUnion,
        ActAutoGroup,
        ActUngroup,
        ActRefresh,
        ActDelNode,
        ActFillComment,
        Act3DImaging,
        ActVectorEngine,
        ActCropping,
        ActSplit,
        ActInsetExpansion,
        ActMirror,
        ActCombine,
        ActAlignTop,
        ActAlignBottom,
        ActAlignLeft,
        ActAlignRight,
        ActAlignVertically,
        ActAlignHorizontal,
        ActHorizontalSpacing,
        ActVerticalSpacing,
        ActSameWidth,
        ActSameHeight,
        ActSameSize,
        ActColor,
        ActNote,
        ActBold,
        ActItalics,
        ActUnderline,
        ActShowRule,
        ActShowGrid,
        ActLock,
        ActUnlock,
        ActMeasure,
        ActCancelMeasure,
        ActSupperNesting,
        ActSeparationLine,
        ActModelAlbum,
        ActQuit,
        ActionCount
    };

    explicit CMainFrame(QWidget *parent = nullptr);
    ~CMainFrame() override;

    // --- CanvasHost ---------------------------------------------------------
    QRectF pageRect() const override { return m_pageRect; }
    void updateActions() override;
    void updateSizeFields(double width, double height) override;
    void showPosition(const QPointF &point) override;
    void updateTabTitle(CSVGView *view) override;
    bool confirmCloseView(CSVGView *view) override;
    void openSvgFile(const QString &path) override;
    QWidget *dialogParent() const override;

    // --- State the other parts of the program read ------------------------------
    // The view of the current document tab; null while none is current.
    CSVGView *currentView() const { return m_currentView; }
    CTabWidgetEx *tabWidget() const { return m_tabWidget; }
    QLabel *positionLabel() const { return m_positionLabel; }
    QLineEdit *lengthEdit() const { return m_lengthEdit; }
    QLineEdit *heightEdit() const { return m_heightEdit; }
    QDockWidget *previewDock() const { return m_previewDock; }
    QMainWindow *albumWindow() const { return m_albumWindow; }
    QAction *action(Action id) const { return m_actions[id]; }
    // The actions made invisible for good when the window was built.
    QList<QAction *> hiddenActions() const { return m_hiddenActions; }
    // The tool bars: rows 1 to 4 of the File tool bar, the left tool bar and
    // the Draw, Font, Align, Color, Canvas and Lock tool bars.
    enum Bar {
        Row1,
        Row2,
        Row3,
        Row4,
        LeftBar,
        DrawBar,
        FontBar,
        AlignBar,
        ColorBar,
        CanvasBar,
        LockBar,
        BarCount
    };
    QToolBar *toolBar(Bar bar) const { return m_bars[bar]; }
    QWidget *leftGroup() const { return m_leftGroup; }
    CToolButtonColorMenu *textColorButton() const { return m_textColorButton; }
    CToolButtonComboxMenu *lineWidthButton() const { return m_lineWidthButton; }
    CToolButtonComboxMenu *dashTypeButton() const { return m_dashTypeButton; }
    CToolButtonColorMenu *strokeColorButton() const { return m_strokeColorButton; }
    CToolButtonColorMenu *fillColorButton() const { return m_fillColorButton; }
    QFontComboBox *fontFamilyBox() const { return m_fontFamilyBox; }
    QComboBox *fontSizeBox() const { return m_fontSizeBox; }
    // The stroke-dasharray text of a dash menu entry; empty for entry 0 and
    // for indices outside the menu.
    static QString dashText(int index);

    // Every canvas of the window, closed tabs included.
    QList<CSVGView *> allViews() const;

    // Picture URLs of the design most recently asked for; copied into each
    // view a design opens into.
    QJsonArray albumImages() const { return m_albumImages; }
    void setAlbumImages(const QJsonArray &images) { m_albumImages = images; }
    // Picture bytes by URL, filled by fillModelPreview and never emptied.
    const QMap<QString, QByteArray> &imageCache() const { return m_imageCache; }
    // How long one picture download of the preview may take.
    int pictureTimeout() const { return m_pictureTimeoutMs; }
    void setPictureTimeout(int milliseconds) { m_pictureTimeoutMs = milliseconds; }

    // The tutorial video window, created by the tutorial command; the main
    // window deletes it when it goes.
    QWidget *videoWindow() const { return m_videoWindow; }
    void setVideoWindow(QWidget *window) { m_videoWindow = window; }

    // Whether the online service is reachable (ConnectivityProbe).
    Q_INVOKABLE bool isInternetConnected() const;
    // Switches the interface language, then the texts and button widths.
    Q_INVOKABLE void changeLanguage(const QString &lang);

    // Opens SVG text given as Base64 in the current, empty tab or a new one
    // titled name, with the album pictures known at this moment.
    void openDesignData(const QString &base64Text, const QString &name);
    // Rebuilds the preview dock's picture strip from the picture URLs,
    // downloading each picture not cached yet.
    void fillModelPreview(const QJsonArray &urls);

    // The tab context menu of the tab at index (null for none or the new-file
    // tab). OncustomContextMenuRequested runs it.
    std::unique_ptr<QMenu> tabContextMenu(int index);

    // The texts of the actions again, for the current language.
    void retranslateActions();
    // The widths of the tool buttons for the current language and font.
    void resizeToolButtons();

public slots:
    void showModelAlbum(bool shown);

    // --- Commands (the view's methods do the work) ------------------------------
    void filePlot();
    void filePrint();
    void canvasSettings();
    void undo();
    void redo();
    void Delete();
    void Clear();
    void copy();
    void paste();
    void drawline();
    void drawrect();
    void drawcircle();
    void drawellipse();
    void drawpolyline();
    void drawpolygon();
    void drawpath();
    void drawtext();
    void createTemplate();
    void arrow();
    void DeleteFeature();
    void Orientation(bool on);
    void MovePoint();
    void offset();
    void expand();
    void OnAlignLeftTop();
    void OnAlignLeftBottom();
    void OnMergeShapes();
    void OnAutoGroup();
    void OnUnGroup();
    void OnRepairData();
    void DeletePoint();
    void OnPositionColor(bool on);
    void CutCurve();
    void SplitShape();
    void PartialExpand();
    void mirrorright();
    void OnGroup();
    void aligntop();
    void alignbottom();
    void alignleft();
    void alignright();
    void alignverline();
    void alignhorline();
    void alignhorspace();
    void alignverspace();
    void alignsamewidth();
    void alignsameheight();
    void alignsamesize();
    void OnComment(bool on);
    void OntextBold();
    void OntextItalic();
    void OntextUnderLine();
    void OnShowRule();
    void OnShowGrid();
    void OnLock();
    void OnUnlock();
    void ruler();
    void OnCancelRuler();
    void createTearLine(bool on);

    // --- Style pickers ---------------------------------------------------------
    void OnStrokeWidth(int index);
    void OnStrokeDashType(int index);
    void OnStrokeColor(const QColor &color);
    void OnFillColor(const QColor &color);
    void OnFillUrl(const QString &fragment);
    void OntextColor(const QColor &color);
    void OnFontFamily(const QString &family);
    void OnFontSize(const QString &size);
    void openAlbumAt(QListWidget *list, QListWidgetItem *item);

    void fileNew();
    void fileOpen();
    void fileSaveAs();
    void tabClose(int index);
    void tabcurrentChanged(int index);
    void OncustomContextMenuRequested(const QPoint &pt);
    void OnCloseTab(QAction *action);
    void OnCloseAllTab(QAction *action);
    void OnCloseRightTab(QAction *action);
    void OpenFolder(QAction *action);
    void OpenByDefault(QAction *action);
    void ReLoadFile(QAction *action);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildActions();
    void buildToolBars();
    QToolBar *makeRow(QWidget *parent);
    // Runs the view's command when a view is current.
    template<typename Command> void withView(Command command);
    void setStyle(const QStringList &names, const QStringList &values);
    // The size group of the File tool bar: "Length:" and "Height:" with their edits.
    void buildFileToolBar();
    void buildTabWidget();
    void buildPreviewDock();
    void buildAlbumWindow();
    bool confirmQuit();
    // Makes view current; a copy waiting to be placed moves into its scene.
    void adoptView(CSVGView *view);
    // Takes the document tab at index out of the tab widget (its view stays).
    void closeDocumentTab(int index);
    // closeDocumentTab of the view's tab, when it still has one.
    void closeViewTab(CSVGView *view);
    // Inserts view before the new-file tab, titled text, and makes it current.
    int insertViewTab(CSVGView *view, const QString &text, const QString &toolTip);
    // The first "New File<n>" from n on that no view and no autosave file uses.
    QString unusedNewFileName(int n) const;

    std::unique_ptr<MainFrameDialogLauncher> m_launcher;

    QLabel *m_lengthLabel = nullptr;
    QLabel *m_heightLabel = nullptr;
    QLineEdit *m_lengthEdit = nullptr;
    QLineEdit *m_heightEdit = nullptr;
    CTabWidgetEx *m_tabWidget = nullptr;
    CSVGView *m_currentView = nullptr;
    QLabel *m_positionLabel = nullptr;
    bool m_closingLast = false;
    QRectF m_pageRect;
    QJsonArray m_albumImages;
    QDockWidget *m_previewDock = nullptr;
    QToolBar *m_fileToolBar = nullptr;
    QMap<QString, QByteArray> m_imageCache;
    QMainWindow *m_albumWindow = nullptr;
    QPointer<QWidget> m_videoWindow;
    QAction *m_actModelAlbum = nullptr;
    std::array<QAction *, ActionCount> m_actions {};
    std::array<QToolBar *, BarCount> m_bars {};
    QList<QAction *> m_hiddenActions;
    QWidget *m_leftGroup = nullptr;
    CToolButtonColorMenu *m_textColorButton = nullptr;
    CToolButtonComboxMenu *m_lineWidthButton = nullptr;
    CToolButtonComboxMenu *m_dashTypeButton = nullptr;
    CToolButtonColorMenu *m_strokeColorButton = nullptr;
    CToolButtonColorMenu *m_fillColorButton = nullptr;
    QFontComboBox *m_fontFamilyBox = nullptr;
    QComboBox *m_fontSizeBox = nullptr;
    int m_pictureTimeoutMs;

    // --- Opening designs stored by the online service -------------------------------
public:
    // The design code of a stored design's address: the last segment of its
    // path without the last suffix; the query takes no part.
    static QString designCode(const QString &url);
    // How long the blocking design download may take.
    int downloadTimeout() const { return m_downloadTimeoutMs; }
    void setDownloadTimeout(int milliseconds) { m_downloadTimeoutMs = milliseconds; }
    // How long a design waits for its album reply before it opens without one.
    int albumTimeout() const { return m_albumTimeoutMs; }
    void setAlbumTimeout(int milliseconds) { m_albumTimeoutMs = milliseconds; }

    // Open the stored design at url in a tab titled name, with the reference
    // pictures asked for it. Type 0: ten characters, then Base64 text.
    Q_INVOKABLE void sendfiledata(const QString &url, const QString &name);
    // Type 1: the SVG text, fetched asynchronously.
    Q_INVOKABLE void sendnewfiledata(const QString &url, const QString &name);
    // Type 2: the SVG text, downloaded before returning.
    Q_INVOKABLE void sendnew1filedata(const QString &url, const QString &name);

public slots:
    // Opens the stored design by its record type (0 to 2); other types open nothing.
    void getShareData(int type, const QString &url, const QString &name);

private:
    class OnlineDesign;
    enum class AlbumFailure { LoadingMessage, DefaultMessage };
    OnlineDesign *requestAlbum(const QString &url, const QString &name, AlbumFailure failure);
    // Fetches the stored design at url asynchronously; toBase64Text turns the
    // reply into the design's Base64 text.
    void fetchDesign(const QString &url, const QString &name, AlbumFailure failure,
                     std::function<QString(const QString &)> toBase64Text);
    void albumFailed(OnlineDesign *design);
    void designArrived(OnlineDesign *design, const QString &base64Text);
    void abandonDesign(OnlineDesign *design);
    void openWhenComplete(OnlineDesign *design);
    void showLoadingFailure(OnlineDesign *design);

    int m_downloadTimeoutMs = BlockingDownload::DefaultTimeoutMs;
    int m_albumTimeoutMs = BlockingDownload::DefaultTimeoutMs;

    // === Cloud save, share codes, file import and tutorial videos (mainframecloud.cpp) ===
public slots:
    // Save: the current tab's design to the cloud-save dialog.
    void fileSave();
    // Share: a new share-code dialog each time, shown without a modal run; a
    // design it finds opens through getShareData.
    void fileShare();
    // Import File: opens a local ".svg" file in a tab at once, uploads it to
    // the design store and reports it to the account.
    void fileUploadOpen();
    // Tutorial: asks for the video list; exactly one video opens its web page,
    // any other number shows the one video window.
    void openVideo();

signals:
    // The video list of openVideo was answered and acted on.
    void videoListHandled();

private:
    void connectOnlineActions();
    // === Login hand-over, user rights, autosave recovery, nesting and pictures ===
    // (mainframelogin.cpp, mainframepictures.cpp)
public:
    // Called by the login page: keeps a non-empty token, asks the service for
    // the user's information (applyUserRights takes the reply; a transport
    // failure shows "Warring") and, without waiting for it, offers to recover
    // the autosaved designs.
    Q_INVOKABLE void afterLogin(const QString &token);
    // The "user/index" reply: stores "data"."userinfo" and shows exactly the
    // actions of the rights it grants. A reply without a "data" object
    // changes nothing.
    void applyUserRights(const QString &replyText);
    // Asks whether to recover the designs in the autosave folder and opens
    // each whole one in a tab of its own, still modified; a file that loaded
    // goes once its view has autosaved, the ones that cannot be read are
    // moved aside to "autosave-unreadable" beside the folder (the user is
    // told where), so that the question is not asked for them again. The
    // answer Discard removes the offered files: those designs end there.
    void recoverAutosave();

public slots:
    void VavoZaraz();
    void OnDrawImage();
    void OnPrintImage();
    void OnImageContour();
    void OnVectorEngine();

private:
    // Moves the named files of the autosave folder aside and says where.
    void setAsideUnreadable(const QDir &folder, const QStringList &names);
    void connectPictureAndNestingActions();
};
