/*
 * Builds the main window and its displays, feeds the reference pictures to the preview dock and
 * the album window, and handles language changes and closing. showModelAlbum passes the current
 * view's picture URLs to fillModelPreview, which downloads missing pictures into m_imageCache and
 * rebuilds the dock's list. A double click in that list leads to openAlbumAt, which reads the same
 * cache and hands the bytes to the ImageViewer. Construction and destruction depend on order,
 * because the tab widget, the canvases and the dialog launcher refer back to this window.
 */
#include "mainwindow/mainframe.h"

#include "canvas/svgview.h"
#include "mainwindow/imageviewer.h"
#include "mainwindow/mainframedialoglauncher.h"
#include "mainwindow/tabwidgetex.h"
#include "model/svgconfig.h"
#include "platform/connectivityprobe.h"
#include "platform/userprompt.h"
#include "services/blockingdownload.h"
#include "services/replylimit.h"
#include "services/svgapplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QDockWidget>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QSettings>
#include <QSpacerItem>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

CMainFrame::CMainFrame(QWidget *parent)
    : QMainWindow(parent)
    , m_launcher(std::make_unique<MainFrameDialogLauncher>())
    , m_pictureTimeoutMs(BlockingDownload::DefaultTimeoutMs)
{
    // Only a raw pointer is installed while m_launcher keeps ownership, so the destructor has to
    // withdraw it.
    DialogLauncher::install(m_launcher.get());
    if (SVGApplication *app = SVGApplication::instance())
        app->setMainWindow(this);
    setWindowTitle(QStringLiteral("ZORBIX"));

    buildActions();
    connectOnlineActions();
    connectPictureAndNestingActions();
    buildToolBars();

    statusBar()->setSizeGripEnabled(false);
    m_positionLabel = new QLabel(QStringLiteral("(0,0)"), this);
    m_positionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_positionLabel->setMinimumSize(200, 15);
    statusBar()->addWidget(m_positionLabel);

    buildAlbumWindow();

    for (QAction *hidden : qAsConst(m_hiddenActions))
        hidden->setVisible(false);

    m_currentView = nullptr;
    buildTabWidget();
    setCentralWidget(m_tabWidget);
    setAcceptDrops(true);
    menuBar()->setVisible(false);

    buildPreviewDock();
    resizeToolButtons();
    // The dock stays out of sight until showModelAlbum(true) is called.
    m_previewDock->hide();
}

CMainFrame::~CMainFrame()
{
    // A QPointer turns null when its widget is destroyed elsewhere, so this delete then does
    // nothing.
    delete m_videoWindow.data();
    delete m_albumWindow;
    m_albumWindow = nullptr;
    // The canvases call back into this window (their CanvasHost), so they go
    // while it is still whole rather than with the base class's children.
    m_currentView = nullptr;
    // Taking the tabs down must not start a new design on the way.
    m_closingLast = true;
    // allViews returns a list of its own, so views leaving the object tree do not disturb the
    // walk.
    qDeleteAll(allViews());
    // Another launcher may have been installed since; it is left in place.
    if (&DialogLauncher::current() == m_launcher.get())
        DialogLauncher::install(nullptr);
}

void CMainFrame::buildFileToolBar()
{
    auto *sizeGroup = new QWidget(m_fileToolBar);
    auto *grid = new QGridLayout(sizeGroup);
    grid->setContentsMargins(0, 0, 0, 0);
    m_lengthLabel = new QLabel(tr("Length:"), sizeGroup);
    m_heightLabel = new QLabel(tr("Height:"), sizeGroup);
    m_lengthEdit = new QLineEdit(sizeGroup);
    m_heightEdit = new QLineEdit(sizeGroup);
    // Room for fifteen digits in the application font: with an 8 that is 7 pixels wide, each edit
    // is 105 pixels wide.
    const int editWidth
        = 15 * QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('8'));
    for (QLineEdit *edit : { m_lengthEdit, m_heightEdit }) {
        edit->setReadOnly(true);
        edit->setFixedWidth(editWidth);
    }
    grid->addWidget(m_lengthLabel, 0, 0);
    grid->addWidget(m_lengthEdit, 0, 1);
    grid->addWidget(m_heightLabel, 1, 0);
    grid->addWidget(m_heightEdit, 1, 1);
    // The expanding spacer spans both rows in the third column and takes the spare width, which
    // keeps labels and edits together on the left.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2, 2, 1);
    m_fileToolBar->addWidget(sizeGroup);
    // Needs both edits to exist, as updateSizeFields otherwise returns without doing anything.
    updateSizeFields(0.0, 0.0);
}

void CMainFrame::buildAlbumWindow()
{
    // A QMainWindow with a parent is still a separate window; the parent only ties its lifetime to
    // this one. It stays hidden until openAlbumAt shows it.
    m_albumWindow = new QMainWindow(this);
    m_albumWindow->setWindowTitle(tr("Model Album"));
    m_albumWindow->setMinimumSize(800, 600);
    auto *central = new QWidget(m_albumWindow);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // No member keeps the viewer; openAlbumAt finds it by type among the album window's children.
    layout->addWidget(new ImageViewer(central));
    m_albumWindow->setCentralWidget(central);
}

void CMainFrame::buildPreviewDock()
{
    m_previewDock = new QDockWidget(this);
    // saveState identifies docks by object name, so renaming this one loses its stored position.
    m_previewDock->setObjectName(QStringLiteral("previewDock"));
    m_previewDock->setAllowedAreas(Qt::RightDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, m_previewDock);
    // Leaving out the closable and floatable features means the user can neither close the dock
    // nor detach it.
    m_previewDock->setFeatures(QDockWidget::DockWidgetMovable);
}

QWidget *CMainFrame::dialogParent() const
{
    // The method is const for CanvasHost, while Qt wants a non-const parent widget.
    return const_cast<CMainFrame *>(this);
}

QList<CSVGView *> CMainFrame::allViews() const
{
    return findChildren<CSVGView *>();
}

// --- Displays -------------------------------------------------------------------

void CMainFrame::updateSizeFields(double width, double height)
{
    if (!m_lengthEdit || !m_heightEdit)
        return;
    // The unit is read on each call, so a changed unit shows up with the next size update.
    const int unit = CSVGConfig::unit();
    m_lengthEdit->setText(CSVGConfig::lengthText(width, false, unit, 2));
    m_heightEdit->setText(CSVGConfig::lengthText(height, false, unit, 2));
}

void CMainFrame::showPosition(const QPointF &point)
{
    // Six significant digits, not six decimals: 1234.5678 shows as 1234.57, and 1234567 as
    // 1.23457e+06.
    m_positionLabel->setText(QStringLiteral("(%1,%2)").arg(QString::number(point.x(), 'g', 6),
                                                           QString::number(point.y(), 'g', 6)));
}

// --- Model album ----------------------------------------------------------------

void CMainFrame::showModelAlbum(bool shown)
{
    // The first tab is selected while the window is still being built, before the dock exists.
    if (m_previewDock)
        m_previewDock->setVisible(shown);
    if (!m_currentView)
        return;
    // The shown state is handed to the view itself, apart from the dock's visibility.
    m_currentView->setModelAlbumShown(shown);
    if (shown) {
        fillModelPreview(m_currentView->modelAlbumImages());
        return;
    }
    // Nudging the zoom makes the canvas repaint into the room the dock gave back.
    QTimer::singleShot(10, this, [this] {
        // The tab may have closed or changed during the 10 ms, so the current view is looked up
        // again.
        if (!m_currentView)
            return;
        m_currentView->zoomBy(1.000001, 1.000001, m_currentView->rect().center());
        updateGeometry();
    });
}

void CMainFrame::openAlbumAt(QListWidget *list, QListWidgetItem *item)
{
    if (!m_albumWindow || !m_currentView)
        return;
    auto *viewer = m_albumWindow->findChild<ImageViewer *>();
    if (!viewer)
        return;
    QByteArrayList pictures;
    // One entry is added per URL even when nothing is cached for it, which keeps list rows and
    // picture indices aligned. If the second of three downloads failed, row 2 still opens the
    // third picture, and the second shows the viewer's placeholder.
    for (const QJsonValue &url : m_currentView->modelAlbumImages())
        pictures.append(m_imageCache.value(url.toString()));
    viewer->setImagePathsAt(pictures, list ? list->row(item) : 0);
    m_albumWindow->show();
}

void CMainFrame::fillModelPreview(const QJsonArray &urls)
{
    if (!m_previewDock)
        return;
    const int w = CSVGConfig::value(QStringLiteral("PreViewImageWidth")).toInt();
    const int h = CSVGConfig::value(QStringLiteral("PreViewImageHeight")).toInt();

    auto *list = new QListWidget(this);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(w, h));
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setFlow(QListView::LeftToRight);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSpacing(1);
    connect(list, &QListWidget::itemDoubleClicked, this,
            [this, list](QListWidgetItem *item) { openAlbumAt(list, item); });

    // setWidget does not delete the widget it replaces, so the old list is remembered and deleted
    // once the new one is in place.
    QWidget *previous = m_previewDock->widget();
    m_previewDock->setWidget(list);
    delete previous;
    // Slightly more than two tile widths, with the fraction cut off: w = 120 gives 259.
    m_previewDock->setFixedWidth(int(w * 2.16));
    m_previewDock->setStyleSheet(
        QStringLiteral("QDockWidget::title { text-align: center; color: red; }"));
    m_previewDock->setWindowTitle(
        tr("Pictures are for reference only. Please verify with the actual vehicle"));

    for (const QJsonValue &value : urls) {
        const QString url = value.toString();
        // Only successful downloads are cached, so a failed picture is tried again at the next
        // fill. Downloads run one after another and block, each with its own timeout, so several
        // unreachable URLs add up their waits.
        if (!m_imageCache.contains(url)) {
            const BlockingDownload download
                = BlockingDownload::get(url, ReplyLimit::Picture, m_pictureTimeoutMs);
            if (download.ok)
                m_imageCache.insert(url, download.body);
            else
                qWarning().noquote() << "Album picture not loaded:" << url << download.errorText;
        }
        // A failed download yields an empty array here; it does not decode, and the tile stays
        // plain grey.
        const QByteArray bytes = m_imageCache.value(url);
        QPixmap tile(w, h);
        tile.fill(Qt::lightGray);
        QPixmap picture;
        if (picture.loadFromData(bytes)) {
            QPainter painter(&tile);
            // Stretches the picture over the whole tile without keeping its proportions. The
            // painter ends with this block, before the icon is made from the tile.
            painter.drawPixmap(tile.rect(), picture);
        }
        auto *item = new QListWidgetItem(QIcon(tile), QString(), list);
        item->setData(Qt::UserRole + 1, bytes);
    }
}

// --- Language and connectivity -------------------------------------------------------

bool CMainFrame::isInternetConnected() const
{
    return ConnectivityProbe::current().isOnline();
}

void CMainFrame::changeLanguage(const QString &lang)
{
    if (SVGApplication *app = SVGApplication::instance())
        app->setLanguage(lang);
    // The new texts must be in place before the buttons are measured, so the widths come last.
    retranslateActions();
    resizeToolButtons();
}

bool CMainFrame::event(QEvent *event)
{
    // Qt sends this event when a translator is installed or removed, so the action texts also
    // follow a change that did not come through changeLanguage.
    if (event->type() == QEvent::LanguageChange)
        retranslateActions();
    return QMainWindow::event(event);
}

// --- Closing ------------------------------------------------------------------------

bool CMainFrame::confirmQuit()
{
    // Asks once for each tab whose nesting job is not empty and stops at the first refusal. Tabs
    // that hold no canvas are skipped, and with no job running the answer is true without a
    // question.
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        auto *view = qobject_cast<CSVGView *>(m_tabWidget->widget(i));
        if (!view || view->document().onlineNestingJob().isEmpty())
            continue;
        if (!UserPrompt::current().confirm(
                tr("Warning"),
                tr("The online nesting is still running, do you want to continue?"), tr("Continue"),
                UserPrompt::Answer::Cancel))
            return false;
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    if (!confirmQuit()) {
        // Ignoring the event keeps the window open, with its dialogs and stored settings
        // untouched.
        event->ignore();
        return;
    }
    for (QDialog *dialog : findChildren<QDialog *>())
        dialog->done(1);
    event->accept();
    // restoreState accepts this data only when given the same version number, 0.
    QSettings().setValue(QStringLiteral("main_frame_state"), saveState(0));
    QSettings().setValue(QStringLiteral("main_frame_geometry"), saveGeometry());
}
