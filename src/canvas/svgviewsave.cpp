// Saving a document tab as an ".svg" file.
//
// The window takes a snapshot of the design, which shares its values with
// the elements; the text is made and written on the save thread, so that the
// save of a design holding a large picture never holds the window. Until the
// file is whole the design counts as unsaved.

#include "canvas/atomicfile.h"
#include "canvas/canvashost.h"
#include "canvas/designwrites.h"
#include "canvas/svgview.h"
#include "editing/plaintextsnapshot.h"
#include "platform/userprompt.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <memory>

namespace {

// What the log keeps of a saved text, on one line: its beginning. The
// whole text of a design holding a picture is hundreds of megabytes.
constexpr int kLoggedBytes = 240;

QString savedLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray head = file.read(kLoggedBytes);
    QString text = QString::fromUtf8(head);
    // A character cut at the end is left out.
    if (head.size() == kLoggedBytes && text.endsWith(QChar(QChar::ReplacementCharacter)))
        text.chop(1);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString line = QStringLiteral("Saved %1 (%2 bytes): %3")
                       .arg(QDir::toNativeSeparators(path))
                       .arg(file.size())
                       .arg(text);
    if (head.size() < file.size())
        line += QStringLiteral(" ...");
    return line;
}

} // namespace

bool CSVGView::saveFileAs(QString &name)
{
    const QString chosen = UserPrompt::current().fileToSave(tr("save as"), m_document.getFilePath(),
                                                            QStringLiteral("svg(*.svg)"));
    if (chosen.isEmpty())
        return false;
    m_filePath = chosen;
    const bool saved = saveFile(name);
    if (saved)
        name = QFileInfo(chosen).fileName();
    return saved;
}

bool CSVGView::saveFile(QString &name)
{
    if (m_filePath.isEmpty())
        return saveFileAs(name);

    auto snapshot = std::make_shared<CSVGPlainTextSnapshot>(m_document);
    // What the snapshot holds is on its way to the file: an edit made
    // meanwhile marks the document modified again, and a failed write does
    // too. The tab keeps its mark until the file is whole (hasUnsavedChanges).
    m_document.setModified(false);
    m_autosaveHoldsUnsaved = false;
    ++m_savesRunning;
    auto outcome = std::make_shared<std::atomic<bool>>(false);
    m_fileSaveOutcome = outcome;

    const QString path = m_filePath;
    const QPointer<CSVGView> view(this);
    DesignWrites::run(DesignWrites::Kind::Save, [view, path, snapshot, outcome] {
        QString reason;
        const bool written = writeFileAtomically(
            path,
            [&snapshot](QIODevice &file) {
                return snapshot->writeUtf8(file, CSVGPlainTextSnapshot::Declaration::OnItsOwnLine);
            },
            &reason);
        if (written)
            qDebug().noquote() << savedLine(path);
        outcome->store(written);
        DesignWrites::postToWindowThread([view, path, written, reason] {
            if (view)
                view->saveFinished(path, written, reason);
        });
    });
    return true;
}

void CSVGView::saveFinished(const QString &path, bool written, const QString &reason)
{
    if (--m_savesRunning == 0)
        m_fileSaveOutcome.reset();
    if (!written) {
        // Nothing reached the disk: the design is still to be saved, and
        // autosaved meanwhile.
        m_document.setModified(true);
        UserPrompt::current().warning(tr("Warning"),
                                      tr("The design could not be saved to %1:\n%2")
                                          .arg(QDir::toNativeSeparators(path), reason));
    }
    if (m_host) {
        m_host->updateTabTitle(this);
        m_host->updateActions();
    }
}
