#pragma once

#include "document/svgcopy.h"
#include "services/pasteghost.h"

#include <QPointer>
#include <QString>

#include <memory>

class CSVGDocument;
class QPointF;

// The application's copy buffer, shared by every document tab: the last
// copied selection (its SVG text and, where they stand alone, its elements as
// they were) and the ghost outline that places it.
class CPasteBuffer
{
public:
    CPasteBuffer();
    ~CPasteBuffer();
    CPasteBuffer(const CPasteBuffer &) = delete;
    CPasteBuffer &operator=(const CPasteBuffer &) = delete;

    // Replaces the ghost by the outline of the selected shapes (cosmetic pen)
    // and takes the selection's copy; an empty copy (only separation lines
    // selected) keeps the copy taken before. The ghost is
    // in no scene yet; the caller adds it to the scene that shows it.
    CPasteGhost *copySelection(CSVGDocument &document);
    // True when there is no ghost to place.
    bool isEmpty() const;
    CPasteGhost *ghost() const;
    // The copy's text (written now when the copy did not need it).
    QString text() const { return m_copy ? m_copy->writtenText() : QString(); }
    // The copy as pasteAt would paste it, the ghost gone as after pasteAt:
    // for a paste made elsewhere. Null without a copy (pasteAt then pastes
    // the clipboard's picture), and nothing changes.
    std::shared_ptr<const CSVGCopy> takeForPaste();
    // The copy; null without one.
    std::shared_ptr<const CSVGCopy> copy() const { return m_copy; }
    // Moves the ghost's outline so that its centre lies on the scene point.
    void moveGhost(const QPointF &point);
    // Pastes the copy centred on the point (CSVGCopyPaste::pasteCopyAt);
    // without a copy, the system
    // clipboard's picture with its top-left corner at the point (one pixel
    // one millimetre); a picture whose pixels cannot be decoded is refused
    // with a message. Then the ghost goes; the copy stays for the next paste.
    void pasteAt(CSVGDocument &document, const QPointF &point);

private:
    void deleteGhost();

    QPointer<CPasteGhost> m_ghost;
    // Shared with pastes still being read: a new copy never changes theirs.
    std::shared_ptr<const CSVGCopy> m_copy;
};
