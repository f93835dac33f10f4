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
#include "canvas/designwrites.h"
#include "canvas/svgview.h"
#include "editing/plaintextsnapshot.h"
#include "model/svgconfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimerEvent>

#include <atomic>
#include <memory>

namespace {

constexpr int kDefaultIntervalSeconds = 30;
constexpr qint64 kBlinkMilliseconds = 500;
constexpr int kMaximumNameLength = 120;

// The autosave names the live views hold, and those of views gone while
// their last write still waits (GUI thread only).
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

bool CSVGView::writeAutosave(const QString &name, CSVGPlainTextSnapshot &snapshot)
{
    const QString folder = autosaveFolder();
    if (!QDir().mkpath(folder))
        return false;
    const QString path = pathInside(folder, name);
    return !path.isEmpty() && writeFileAtomically(path, [&snapshot](QIODevice &file) {
        return snapshot.writeUtf8(file);
    });
}

namespace {

// A file of the autosave folder no longer needed; any thread.
void removeAutosaveFile(const QString &name)
{
    const QString path = pathInside(CSVGView::autosaveFolder(), name);
    if (!path.isEmpty())
        QFile::remove(path);
}

// The file a design was recovered from, once the view's own file holds it.
void releaseRecoveredFile(const QString &recovered, const QString &own)
{
    if (!recovered.isEmpty() && recovered != own)
        removeAutosaveFile(recovered);
}

} // namespace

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
    const QString recovered = m_recoveredName;
    // What the snapshot holds counts as saved from here on: an edit made
    // while the write runs marks the document modified again and is written
    // at the next tick (a failed write marks it modified again as well).
    m_document.setModified(false);
    m_autosaveHoldsUnsaved = true;
    auto outcome = std::make_shared<std::atomic<bool>>(false);
    m_autosaveOutcome = outcome;

    const QPointer<CSVGView> view(this);
    DesignWrites::run(DesignWrites::Kind::Autosave, [view, name, recovered, snapshot, outcome] {
        const bool written = writeAutosave(name, *snapshot);
        // The design is in the view's own file now, also when the view went
        // meanwhile (the program quit while this was written).
        if (written)
            releaseRecoveredFile(recovered, name);
        outcome->store(written);
        DesignWrites::postToWindowThread([view, written, recovered] {
            if (view)
                view->autosaveFinished(written, recovered);
        });
    });
}

void CSVGView::autosaveFinished(bool written, const QString &recovered)
{
    m_saveRunning = false;
    m_autosaveOutcome.reset();
    if (!written)
        m_document.setModified(true);
    else if (!recovered.isEmpty() && recovered == m_recoveredName) {
        // The write removed that file.
        if (m_recoveredName != m_autosaveName)
            claimedNames().remove(m_recoveredName);
        m_recoveredName.clear();
    }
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

void CSVGView::finishAutosave()
{
    if (m_autosaveTimerId >= 0)
        killTimer(m_autosaveTimerId);
    m_autosaveTimerId = -1;

    // What is on disk is known only once the writes still running have
    // ended; the view does not wait for them. Its last step is decided after
    // them, on the writers' threads, from what they report.
    const bool edited = m_document.isModified();
    const bool holdsUnsaved = m_autosaveHoldsUnsaved;
    const std::shared_ptr<std::atomic<bool>> autosaved = m_autosaveOutcome;
    const std::shared_ptr<std::atomic<bool>> saved = m_fileSaveOutcome;
    if (!edited && !autosaved && !saved) {
        // The autosave file holds the design; or it was saved to a file or
        // dropped, and no file of the view is needed any more.
        if (!holdsUnsaved) {
            removeAutosaveFile(m_autosaveName);
            releaseRecoveredFile(m_recoveredName, m_autosaveName);
        }
        releaseClaims();
        return;
    }
    // A snapshot costs a moment; the text and the write come later.
    std::shared_ptr<CSVGPlainTextSnapshot> snapshot;
    QString name = m_autosaveName;
    if (edited || (holdsUnsaved && autosaved) || (!holdsUnsaved && saved)) {
        snapshot = std::make_shared<CSVGPlainTextSnapshot>(m_document);
        name = claimAutosaveName();
    }
    const QString recovered = m_recoveredName;

    const auto last = [edited, holdsUnsaved, autosaved, saved, snapshot, name, recovered] {
        // Kept for recovery at the next start: edits no write holds yet, or
        // a write that failed. Saved to a file (or dropped): no file of the
        // view is needed any more.
        const bool keep = edited || (holdsUnsaved && autosaved && !autosaved->load())
            || (!holdsUnsaved && saved && !saved->load());
        if (keep) {
            if (writeAutosave(name, *snapshot))
                releaseRecoveredFile(recovered, name);
        } else if (!holdsUnsaved) {
            removeAutosaveFile(name);
            releaseRecoveredFile(recovered, name);
        }
        DesignWrites::postToWindowThread([name, recovered] {
            claimedNames().remove(name);
            claimedNames().remove(recovered);
        });
    };
    // After a save still running, whose outcome decides; the autosave
    // file is written in order with the view's other autosaves.
    if (saved)
        DesignWrites::run(DesignWrites::Kind::Save,
                          [last] { DesignWrites::run(DesignWrites::Kind::Autosave, last); });
    else
        DesignWrites::run(DesignWrites::Kind::Autosave, last);
    m_autosaveName.clear();
    m_recoveredName.clear();
}

void CSVGView::releaseClaims()
{
    claimedNames().remove(m_autosaveName);
    claimedNames().remove(m_recoveredName);
    m_autosaveName.clear();
    m_recoveredName.clear();
}
