#pragma once

#include <QString>

#include <memory>

#include <QString>

class CSVGDocument;
class CSVGElement;
class QTextCharFormat;
class QThread;

// Text placement: the text dialog's text becomes a "text" element at the typed
// position, which shape repair at once turns into cuttable outlines, letters
// that overlap united into one. The addition and the repair are two undo steps.
//
// A long text takes long to outline: outlinesOf makes the outlines in a
// design of their own, on any thread, and placeOutlines puts them in on the
// design's thread, with the same steps and the same result as
// createTextElements.
namespace TextPlacement {

// Places the text at (x, y) styled from the format, then replaces it by
// its outlines through shape repair: two undo steps (the addition, the
// repair). Returns the text element, which the repair step then holds.
CSVGElement *createTextElements(CSVGDocument &doc, const QString &text,
                                const QTextCharFormat &format, double x, double y);

// The outlines createTextElements would put into a design for the text,
// made in a design of their own, which is handed with its elements to the
// owner thread: a thread that owns nothing of the program's may make them.
// Their ids are counted from firstId, the id counter (CSVGDocument::nextId)
// of the design they are meant for: where that design has none of them,
// they keep them. Its root holds no child for a text without outlines;
// null when Cancellation::requested() ended the work.
std::unique_ptr<CSVGDocument> outlinesOf(const QString &text, const QTextCharFormat &format,
                                         double x, double y, int firstId, QThread *owner);

// createTextElements with its outlines made before (outlinesOf with the same
// text, format and place): the same two undo steps, the same design. The
// outlines are moved out of their design. The text element's own outline is
// made only when it is needed (an undo shows it again).
CSVGElement *placeOutlines(CSVGDocument &doc, const QString &text, const QTextCharFormat &format,
                           double x, double y, CSVGDocument &outlines);

} // namespace TextPlacement
