// Opening a design file and recovering an autosaved design: the design is
// read and built off the window's thread, in a document of its own, and
// lands in the view's document on the window's thread.
#include "canvas/svgview.h"
#include "document/svgoverlapcheck.h"
#include "platform/cancellation.h"
#include "platform/userprompt.h"

#include <QThread>
#include <QtConcurrent>

void CSVGView::openFile(const QString &path)
{
    const CSVGDocument::LoadBasis basis = m_document.loadBasis();
    startLoad(
        [path, basis](QThread *owner) {
            return LoadedDesign(CSVGDocument::readFileApart(path, basis, owner));
        },
        [this, path](CSVGDocument &loaded) {
            m_document.takeLoaded(loaded);
            return showLoadedFile(path, true);
        });
}

void CSVGView::recoverData(const QByteArray &data)
{
    const CSVGDocument::LoadBasis basis = m_document.loadBasis();
    startLoad(
        [data, basis](QThread *owner) {
            return LoadedDesign(CSVGDocument::readDataApart(data, basis, owner));
        },
        [this](CSVGDocument &loaded) {
            if (!m_document.takeLoaded(loaded)) {
                UserPrompt::current().warning(tr("Warning"), m_document.loadError());
                return false;
            }
            // The hole marks came with the design.
            m_document.overlapCheck().checkQueued(false);
            zoomToFit();
            return true;
        });
}

void CSVGView::startLoad(std::function<LoadedDesign(QThread *owner)> read,
                         std::function<bool(CSVGDocument &loaded)> land)
{
    cancelLoad();
    // The work holds nothing of the view: a view that goes meanwhile only
    // raises the flag, and the work drops what it made on its own thread.
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QThread *const owner = thread();
    m_loadCancelled = cancelled;
    m_landLoaded = std::move(land);
    m_loading = std::make_unique<QFutureWatcher<LoadedDesign>>();
    connect(m_loading.get(), &QFutureWatcherBase::finished, this, &CSVGView::landLoadedDesign);
    m_loading->setFuture(QtConcurrent::run([read = std::move(read), cancelled, owner] {
        const Cancellation::Scope scope(*cancelled);
        return read(owner);
    }));
    // Nothing may be drawn or pasted into the design that is about to be
    // replaced.
    setEnabled(false);
    viewport()->setCursor(Qt::BusyCursor);
}

void CSVGView::landLoadedDesign()
{
    if (!m_loading)
        return;
    // Goes at the end, as the watchers of pictures do.
    const std::unique_ptr<QFutureWatcher<LoadedDesign>> finished = std::move(m_loading);
    const LoadedDesign loaded = finished->result();
    m_loadCancelled.reset();
    const std::function<bool(CSVGDocument &)> land = std::move(m_landLoaded);
    m_landLoaded = nullptr;
    openWhenIdle();
    if (m_pendingWork.empty())
        viewport()->unsetCursor();
    const bool shown = loaded && land(*loaded);
    emit loadEnded(shown);
}

void CSVGView::cancelLoad()
{
    if (!m_loading)
        return;
    m_loadCancelled->store(true);
    // A design finished and not taken goes with the watcher; one still
    // being read goes on its own thread.
    m_loading.reset();
    m_loadCancelled.reset();
    m_landLoaded = nullptr;
}
