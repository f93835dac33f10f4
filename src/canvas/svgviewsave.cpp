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
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// What the log keeps of a saved text, on one line: its beginning. The whole text of a
// design holding a picture is hundreds of megabytes.
constexpr int kLoggedBytes = 240;

QString loggedSave(const QString &path, const QByteArray &text)
{
    // Cut at a character's start, not inside one.
    int end = std::min(int(text.size()), kLoggedBytes);
    while (end > 0 && end < text.size() && (uchar(text.at(end)) & 0xC0) == 0x80)
        --end;
    QString head = QString::fromUtf8(text.constData(), end);
    head.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString line = QStringLiteral("Saving %1 (%2 bytes): %3")
                       .arg(QDir::toNativeSeparators(path))
                       .arg(text.size())
                       .arg(head);
    if (end < text.size())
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
        const QByteArray text
            = snapshot->takeUtf8(CSVGPlainTextSnapshot::Declaration::OnItsOwnLine);
        qDebug().noquote() << loggedSave(path, text);
        QString reason;
        const bool written = writeFileAtomically(path, text, &reason);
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
