// Document tabs of the main window and the ways a design opens into one.
#include "mainwindow/mainframe.h"

#include "canvas/designfiles.h"
#include "canvas/svgscene.h"
#include "canvas/svgview.h"
#include "document/toolnumbers.h"
#include "mainwindow/tabwidgetex.h"
#include "model/svgconfig.h"
#include "platform/userprompt.h"
#include "services/pastebuffer.h"
#include "services/svgapplication.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsPathItem>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QStandardPaths>
#include <QTabBar>
#include <QUrl>

namespace {

// The character of the new-file tab.
const QString kNewFileTabText = QStringLiteral("\u254B");

bool isNewFileTab(QWidget *widget)
{
    return qobject_cast<CNewFileView *>(widget) != nullptr;
}

// Where the canvases keep their autosave files, one per document name.
QString autosaveFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/autosave");
}

} // namespace

void CMainFrame::buildTabWidget()
{
    m_tabWidget = new CTabWidgetEx(this);
    m_tabWidget->setTabsClosable(true);
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &CMainFrame::tabcurrentChanged);
    m_tabWidget->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tabWidget->tabBar(), &QWidget::customContextMenuRequested, this,
            &CMainFrame::OncustomContextMenuRequested);
    const QSizeF canvas = CSVGConfig::canvasSize();
    m_pageRect = QRectF(0.0, 0.0, canvas.width(), canvas.height());
    // Adding the first tab selects it, which starts the first new design.
    auto *newFileView = new CNewFileView;
    m_tabWidget->addTab(newFileView, kNewFileTabText);
    m_tabWidget->tabBar()->setTabButton(m_tabWidget->indexOf(newFileView), QTabBar::RightSide,
                                        nullptr);
    connect(m_tabWidget, &QTabWidget::tabCloseRequested, this, &CMainFrame::tabClose);
}

int CMainFrame::insertViewTab(CSVGView *view, const QString &text, const QString &toolTip)
{
    const int index = m_tabWidget->insertTab(m_tabWidget->count() - 1, view, text);
    m_tabWidget->setCurrentIndex(index);
    m_tabWidget->setTabToolTip(index, toolTip);
    m_currentView = view;
    return index;
}

QString CMainFrame::unusedNewFileName(int n) const
{
    const QString stem = tr("New File");
    QSet<QString> used;
    for (const CSVGView *view : allViews())
        used.insert(view->documentName());
    const QDir folder(autosaveFolder());
    for (;; ++n) {
        const QString name = stem + QString::number(n);
        if (!used.contains(name) && !folder.exists(name))
            return name;
    }
}

void CMainFrame::fileNew()
{
    auto *view = new CSVGView(this);
    const QString stem = tr("New File");
    int n = 1;
    const QString last
        = m_tabWidget->count() >= 2 ? m_tabWidget->tabText(m_tabWidget->count() - 2) : QString();
    if (last.contains(stem, Qt::CaseSensitive)) {
        QString rest = last;
        rest.remove(stem, Qt::CaseSensitive);
        bool ok = false;
        const int number = rest.toInt(&ok, 10);
        n = (ok ? number : 0) + 1;
    }
    // Each name also names an autosave file: never one a live view or an
    // unrecovered file of an earlier run still holds.
    const QString name = unusedNewFileName(n);
    insertViewTab(view, name, name);
    view->zoomToFit();
    m_currentView = view;
    view->setDocumentName(name);
    updateActions();
}

void CMainFrame::tabcurrentChanged(int index)
{
    if (m_closingLast)
        return;
    m_currentView = nullptr;
    if (index >= 0 && index < m_tabWidget->count()) {
        QWidget *widget = m_tabWidget->widget(index);
        if (isNewFileTab(widget))
            fileNew();
        else if (auto *view = qobject_cast<CSVGView *>(widget))
            adoptView(view);
    }
    if (m_currentView) {
        if (m_albumWindow && m_albumWindow->isVisible())
            m_albumWindow->close();
        showModelAlbum(m_currentView->isModelAlbumShown());
    }
    updateActions();
}

void CMainFrame::adoptView(CSVGView *view)
{
    m_currentView = view;
    // A copy waiting to be placed follows the user into the tab shown.
    SVGApplication *app = SVGApplication::instance();
    if (!app || app->copyBuffer().isEmpty())
        return;
    CPasteGhost *ghost = app->copyBuffer().ghost();
    // The tab the copy leaves has nothing left to place: it selects again.
    if (QGraphicsScene *from = ghost->scene(); from && from != view->svgScene()) {
        for (QGraphicsView *shown : from->views()) {
            auto *source = qobject_cast<CSVGView *>(shown);
            if (source && source->document().currentTool() == Tool::PastePlacement)
                source->setDrawTool(Tool::Select);
        }
    }
    view->svgScene()->addItem(ghost);
    view->setDrawTool(Tool::PastePlacement);
}

void CMainFrame::closeDocumentTab(int index)
{
    const int count = m_tabWidget->count();
    auto *view = qobject_cast<CSVGView *>(m_tabWidget->widget(index));
    if (!confirmCloseView(view))
        return;
    // A design still being read for the tab is not wanted any more.
    if (view)
        view->cancelLoad();
    const bool last = count == index + 2;
    m_currentView = nullptr;
    if (last)
        m_closingLast = true;
    m_tabWidget->removeTab(index); // the view stays, a child of this window
    if (last) {
        if (index > 0)
            m_tabWidget->setCurrentIndex(index - 1);
        if (auto *current = qobject_cast<CSVGView *>(m_tabWidget->currentWidget())) {
            m_currentView = current;
            showModelAlbum(current->isModelAlbumShown());
        }
        m_closingLast = false;
    } else if (!m_currentView) {
        // Removing a tab other than the current one selects nothing new, so
        // the tab still shown keeps its view current.
        m_currentView = qobject_cast<CSVGView *>(m_tabWidget->currentWidget());
    }
    if (count == 2)
        fileNew();
}

void CMainFrame::tabClose(int index)
{
    if (index < 0 || index >= m_tabWidget->count() || isNewFileTab(m_tabWidget->widget(index)))
        return;
    closeDocumentTab(index);
    updateActions();
}

bool CMainFrame::confirmCloseView(CSVGView *view)
{
    if (!view || view->document().onlineNestingJob().isEmpty())
        return true;
    return UserPrompt::current().confirm(
        tr("Warning"),
        tr("The online nesting is still running, do you want to continue?"), tr("Continue"),
        UserPrompt::Answer::Cancel);
}

void CMainFrame::updateTabTitle(CSVGView *view)
{
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        if (m_tabWidget->widget(i) != view || view->filePath().isEmpty())
            continue;
        QString text = QFileInfo(view->filePath()).fileName();
        // An autosave is no save: the mark stays until the design is saved.
        if (view->hasUnsavedChanges())
            text.replace(QStringLiteral(".svg"), QStringLiteral(".svg*"), Qt::CaseInsensitive);
        m_tabWidget->setTabText(i, text);
        return;
    }
}

// --- Tab context menu ---------------------------------------------------------------

std::unique_ptr<QMenu> CMainFrame::tabContextMenu(int index)
{
    auto *view = qobject_cast<CSVGView *>(m_tabWidget->widget(index));
    if (!view)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    const auto addEntry
        = [&](const QString &text, void (CMainFrame::*slot)(QAction *), const QVariant &data) {
              auto *group = new QActionGroup(menu.get());
              QAction *action = menu->addAction(text);
              action->setData(data);
              group->addAction(action);
              connect(group, &QActionGroup::triggered, this, slot);
          };
    addEntry(tr("Close Document"), &CMainFrame::OnCloseTab, index);
    addEntry(tr("Close All Document"), &CMainFrame::OnCloseAllTab, index);
    addEntry(tr("Close Right Document"), &CMainFrame::OnCloseRightTab, index);
    const QString path = view->filePath();
    if (!path.isEmpty()) {
        menu->addSeparator();
        addEntry(tr("Open directory"), &CMainFrame::OpenFolder, path);
        addEntry(tr("Open with default program"), &CMainFrame::OpenByDefault, path);
        addEntry(tr("Reload file"), &CMainFrame::ReLoadFile, QVariant::fromValue<QObject *>(view));
    }
    return menu;
}

void CMainFrame::OncustomContextMenuRequested(const QPoint &pt)
{
    QTabBar *bar = m_tabWidget->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->tabRect(i).contains(pt))
            continue;
        if (std::unique_ptr<QMenu> menu = tabContextMenu(i))
            menu->exec(bar->mapToGlobal(pt));
        return;
    }
}

void CMainFrame::OnCloseTab(QAction *action)
{
    tabClose(action->data().toInt());
}

void CMainFrame::OnCloseAllTab(QAction *)
{
    for (int i = m_tabWidget->count() - 1; i >= 0; --i) {
        m_closingLast = false;
        if (i >= m_tabWidget->count() || isNewFileTab(m_tabWidget->widget(i)))
            continue;
        closeDocumentTab(i);
        updateActions();
    }
}

void CMainFrame::OnCloseRightTab(QAction *action)
{
    const int from = action->data().toInt();
    for (int i = m_tabWidget->count() - 1; i > from; --i) {
        m_closingLast = false;
        if (i >= m_tabWidget->count() || isNewFileTab(m_tabWidget->widget(i)))
            continue;
        closeDocumentTab(i);
        updateActions();
    }
}

namespace {

// Hands a local file or folder to the desktop; no command line is built. A
// desktop without a program for it is said, not passed over in silence.
void openInDesktop(const QString &path)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        UserPrompt::current().warning(CMainFrame::tr("Warning"),
                                      CMainFrame::tr("No program of this desktop opens %1.")
                                          .arg(QDir::toNativeSeparators(path)));
}

} // namespace

void CMainFrame::OpenFolder(QAction *action)
{
    // The folder opens in the desktop's file manager.
    openInDesktop(QFileInfo(action->data().toString()).absolutePath());
}

void CMainFrame::OpenByDefault(QAction *action)
{
    openInDesktop(action->data().toString());
}

void CMainFrame::ReLoadFile(QAction *action)
{
    if (auto *view = qobject_cast<CSVGView *>(action->data().value<QObject *>()))
        view->reloadFile();
}

// --- Opening designs -------------------------------------------------------------

void CMainFrame::fileOpen()
{
    const QStringList files = UserPrompt::current().openFileNames(
        tr("Open File..."), QStringLiteral("."), QStringLiteral("svg(*.svg);;All(*.*)"));
    for (const QString &file : files)
        openSvgFile(file);
}

void CMainFrame::openSvgFile(const QString &path)
{
    if (!DesignFiles::isDesignPath(path)) {
        DesignFiles::warnNotDesigns({ QDir::toNativeSeparators(path) });
        return;
    }
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        auto *open = qobject_cast<CSVGView *>(m_tabWidget->widget(i));
        if (open && open->filePath() == path) {
            m_tabWidget->setCurrentIndex(i);
            return;
        }
    }
    auto *view = new CSVGView(this);
    view->setFilePath(path);
    insertViewTab(view, QFileInfo(path).fileName(), path);
    connect(view, &CSVGView::loadEnded, this, [this, view](bool shown) {
        // The operator was told why; no empty tab stands for the file.
        if (!shown)
            closeViewTab(view);
        else if (view == m_currentView)
            view->setFocus(Qt::OtherFocusReason);
        // The tab's title and what may be done follow the design now there.
        updateActions();
    });
    // The design is read off the window's thread; the tab offers nothing
    // until it is there.
    view->openFile(path);
    updateActions();
}

void CMainFrame::closeViewTab(CSVGView *view)
{
    const int index = m_tabWidget->indexOf(view);
    if (index >= 0)
        closeDocumentTab(index);
}

void CMainFrame::fileSaveAs()
{
    if (!m_currentView)
        return;
    QString name;
    m_currentView->saveFileAs(name);
    const QString path = m_currentView->filePath();
    if (!path.isEmpty()) {
        for (int i = 0; i < m_tabWidget->count(); ++i) {
            if (m_tabWidget->widget(i) != m_currentView)
                continue;
            m_tabWidget->setTabToolTip(i, path);
            if (!name.isEmpty())
                m_tabWidget->setTabText(i, name);
        }
    }
    updateActions();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMainFrame::dropEvent(QDropEvent *event)
{
    DesignFiles::openDropped(*this, event->mimeData()->urls());
}

void CMainFrame::openDesignData(const QString &base64Text, const QString &name)
{
    const QByteArray data = QByteArray::fromBase64(base64Text.toLocal8Bit());
    // A design never lands on top of another one: only a tab without any
    // piece is reused.
    if (!m_currentView || m_currentView->isBusy()
        || !m_currentView->document().contentRect().isNull()) {
        auto *view = new CSVGView(this);
        insertViewTab(view, name, name);
    }
    CSVGView *view = m_currentView;
    view->loadData(data);
    view->setFocus(Qt::OtherFocusReason);
    view->setDocumentName(name);
    const int index = m_tabWidget->indexOf(view);
    m_tabWidget->setTabText(index, name);
    m_tabWidget->setTabToolTip(index, name);

    const bool hasAlbum = !m_albumImages.isEmpty();
    view->setModelAlbumImages(m_albumImages);
    view->setModelAlbumShown(hasAlbum);
    if (m_actModelAlbum) {
        m_actModelAlbum->setChecked(hasAlbum);
        showModelAlbum(hasAlbum);
    }
    updateActions();
}
