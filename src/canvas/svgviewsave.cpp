// Saving a document tab as an ".svg" file.

#include "canvas/atomicfile.h"
#include "canvas/svgview.h"
#include "editing/svgwriter.h"
#include "model/svgrect.h"
#include "platform/userprompt.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

// Saved files start with the declaration on a line of its own.
const QString kSavedDeclaration
    = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n");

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

    QString body;
    SvgWriter::exportSvg(m_document, body, CSVGRect(), -1, 0.0, -1, -1, false);
    const QString text = kSavedDeclaration + body;
    qDebug().noquote() << text;

    QString reason;
    if (!writeFileAtomically(m_filePath, text, &reason)) {
        // The exporter marks the document modified; it must stay so, since
        // nothing reached the disk.
        m_document.setModified(true);
        UserPrompt::current().warning(tr("Warning"),
                                      tr("The design could not be saved to %1:\n%2")
                                          .arg(QDir::toNativeSeparators(m_filePath), reason));
        return false;
    }
    m_document.setModified(false);
    m_autosaveHoldsUnsaved = false;
    return true;
}
