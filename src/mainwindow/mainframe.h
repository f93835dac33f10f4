#pragma once

#include "canvas/canvashost.h"

#include <QByteArray>
#include <QJsonArray>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QRectF>

#include <memory>

class CSVGView;
class CTabWidgetEx;
class MainFrameDialogLauncher;
class QAction;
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
    void buildFileToolBar();
    void buildTabWidget();
    void buildPreviewDock();
    void buildAlbumWindow();
    bool confirmQuit();
    // Makes view current; a copy waiting to be placed moves into its scene.
    void adoptView(CSVGView *view);
    // Takes the document tab at index out of the tab widget (its view stays).
    void closeDocumentTab(int index);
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
    int m_pictureTimeoutMs;
};
