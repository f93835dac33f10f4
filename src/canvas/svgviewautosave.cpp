// Autosave of a document tab and the view's timers (caret blink, autosave).
//
// While a document has unsaved changes its view writes the document's text
// to a file of its own in the autosave folder at the "AutoSaveInterval". The
// window only takes a snapshot of the design, which shares its values with
// the elements; the text is made and written on a thread of low priority, so
// that an autosave of a large design never holds the window. Every write
// replaces the file in one step, so a crash or a kill in the middle of one
// leaves the previous file whole.

#include "canvas/atomicfile.h"
#include "canvas/svgview.h"
#include "editing/plaintextsnapshot.h"
#include "model/svgconfig.h"
#include "platform/threadpriority.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QTimerEvent>
#include <QtConcurrent>

#include <memory>

namespace {

constexpr int kDefaultIntervalSeconds = 30;
constexpr qint64 kBlinkMilliseconds = 500;
constexpr int kMaximumNameLength = 120;

// The writers of every view: one thread, of low priority. One at a time is
// enough for files written every half minute, and a second would only take
// more of the processor from the window.
struct WriterPool : QThreadPool
{
    WriterPool() { setMaxThreadCount(1); }
};
Q_GLOBAL_STATIC(WriterPool, writerPool)

// The autosave names the live views hold (GUI thread only).
QSet<QString> &claimedNames()
{
    static QSet<QString> names;
    return names;
}

int intervalMilliseconds()
{
    bool ok = false;
    const int seconds = CSVGConfig::value(QStringLiteral("AutoSaveInterval")).toInt(&ok);
    // A missing or non-positive interval would fire without pause.
    return (ok && seconds > 0 ? seconds : kDefaultIntervalSeconds) * 1000;
}

// A plain file name from a name that may come from a server: no folder
// separators or control characters, no leading dots (which also stops
// "../"), bounded length; "Untitled" when nothing is left.
QString safeBaseName(const QString &raw)
{
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f\\x7f]"));
    QString name = raw;
    name.replace(unsafe, QStringLiteral("_"));
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name = name.mid(1).trimmed();
    name.truncate(kMaximumNameLength);
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

// The path of name in the folder, or empty when it would not lie directly
// inside it.
QString pathInside(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return QString();
    const QDir dir(folder);
    const QString path = QDir::cleanPath(dir.absoluteFilePath(name));
    if (QFileInfo(path).absolutePath() != QDir::cleanPath(dir.absolutePath()))
        return QString();
    return path;
}

} // namespace

QString CSVGView::autosaveFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/autosave");
}

bool CSVGView::writeAutosave(const QString &name, const QByteArray &utf8)
{
    const QString folder = autosaveFolder();
    if (!QDir().mkpath(folder))
        return false;
    const QString path = pathInside(folder, name);
    return !path.isEmpty() && writeFileAtomically(path, utf8);
}

QString CSVGView::claimAutosaveName()
{
    if (!m_autosaveName.isEmpty())
        return m_autosaveName;
    QString source = m_documentName;
    if (source.isEmpty())
        source = QFileInfo(m_filePath).fileName();
    const QString base = safeBaseName(source);
    const QDir folder(autosaveFolder());
    // The file this view was recovered from is its own to overwrite.
    const auto taken = [&](const QString &name) {
        return name != m_recoveredName && (claimedNames().contains(name) || folder.exists(name));
    };
    QString name = base;
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    claimedNames().insert(name);
    m_autosaveName = name;
    return name;
}

void CSVGView::restartAutosaveTimer()
{
    if (m_autosaveTimerId >= 0)
        killTimer(m_autosaveTimerId);
    m_autosaveTimerId = startTimer(intervalMilliseconds(), Qt::CoarseTimer);
}

void CSVGView::timerEvent(QTimerEvent *event)
{
    QGraphicsView::timerEvent(event);
    const int id = event->timerId();
    if (id != m_autosaveTimerId && id != m_dropTimerId)
        return;

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastBlink > kBlinkMilliseconds) {
        m_lastBlink = now;
        if (m_document.isEditingText()) {
            m_document.setCaretVisible(!m_document.isCaretVisible());
            repaint();
            viewport()->update();
        }
    }

    if (!m_document.isModified())
        return;
    if (id == m_autosaveTimerId)
        autoSave();
    else if (m_autosaveTimerId < 0 && !m_saveRunning)
        restartAutosaveTimer();
}

void CSVGView::autoSave()
{
    if (!m_document.isModified() || m_saveRunning)
        return;
    if (m_autosaveTimerId >= 0)
        killTimer(m_autosaveTimerId);
    m_autosaveTimerId = -1;
    m_saveRunning = true;

    auto snapshot = std::make_shared<CSVGPlainTextSnapshot>(m_document);
    const QString name = claimAutosaveName();
    // What the snapshot holds counts as saved from here on: an edit made
    // while the write runs marks the document modified again and is written
    // at the next tick (a failed write marks it modified again as well).
    m_document.setModified(false);
    m_autosaveHoldsUnsaved = true;

    const QPointer<CSVGView> view(this);
    m_autosaveWrite = QtConcurrent::run(writerPool(), [view, name, snapshot]() {
        // A view going away while its write still waits in the queue runs
        // it on its own thread (QFuture::waitForFinished), which must keep
        // its priority.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            lowerCurrentThreadPriority();
        const bool written = writeAutosave(name, snapshot->takeUtf8());
        // The destructor waits for this write, so the view is alive here;
        // a completion still queued when it goes is dropped with it.
        QMetaObject::invokeMethod(
            view.data(),
            [view, written]() {
                if (view)
                    view->autosaveFinished(written);
            },
            Qt::QueuedConnection);
        return written;
    });
}

void CSVGView::autosaveFinished(bool written)
{
    m_saveRunning = false;
    if (written)
        releaseRecoveredAutosave();
    else
        m_document.setModified(true);
    restartAutosaveTimer();
}

void CSVGView::discardAutosave()
{
    m_document.setModified(false);
    m_autosaveHoldsUnsaved = false;
}

void CSVGView::keepRecoveredAutosave(const QString &fileName)
{
    m_recoveredName = fileName;
    claimedNames().insert(fileName);
    // Until a save, the design is only in that file.
    m_autosaveHoldsUnsaved = true;
}

bool CSVGView::isAutosaveNameInUse(const QString &fileName)
{
    return claimedNames().contains(fileName);
}

void CSVGView::releaseRecoveredAutosave()
{
    if (m_recoveredName.isEmpty())
        return;
    if (m_recoveredName != m_autosaveName) {
        const QString path = pathInside(autosaveFolder(), m_recoveredName);
        if (!path.isEmpty())
            QFile::remove(path);
        claimedNames().remove(m_recoveredName);
    }
    m_recoveredName.clear();
}

void CSVGView::finishAutosave()
{
    if (m_autosaveTimerId >= 0)
        killTimer(m_autosaveTimerId);
    m_autosaveTimerId = -1;
    bool unsaved = m_document.isModified();
    if (m_saveRunning) {
        m_autosaveWrite.waitForFinished();
        unsaved = unsaved || !m_autosaveWrite.result();
    }
    if (unsaved) {
        // Quitting with unsaved edits keeps them for recovery at the next start.
        if (writeAutosave(claimAutosaveName(), CSVGPlainTextSnapshot(m_document).takeUtf8()))
            releaseRecoveredAutosave();
    } else if (!m_autosaveHoldsUnsaved) {
        // Saved or dropped: no file of this view is needed any more.
        const QString path = pathInside(autosaveFolder(), m_autosaveName);
        if (!path.isEmpty())
            QFile::remove(path);
        releaseRecoveredAutosave();
    }
    if (!m_autosaveName.isEmpty())
        claimedNames().remove(m_autosaveName);
    if (!m_recoveredName.isEmpty())
        claimedNames().remove(m_recoveredName);
}
