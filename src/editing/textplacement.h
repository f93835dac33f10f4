#pragma once

#include <QString>

class CSVGDocument;
class CSVGElement;
class QTextCharFormat;

// Text placement: the text dialog's text becomes a "text" element at the typed
// position, which shape repair at once turns into cuttable outlines, letters
// that overlap united into one. The addition and the repair are two undo steps.
namespace TextPlacement {

// Places the text at (x, y) styled from the format, then replaces it by
// its outlines through shape repair: two undo steps (the addition, the
// repair). Returns the text element, which the repair step then holds.
CSVGElement *createTextElements(CSVGDocument &doc, const QString &text,
                                const QTextCharFormat &format, double x, double y);

} // namespace TextPlacement
