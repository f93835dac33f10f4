#pragma once

#include <QString>

class CSVGDocument;

// Gradient and hatch-pattern fills: the fill dialogs hand over a fragment of
// SVG text holding one definition, which joins the design and becomes the
// fill of the highlighted or selected elements.
namespace PatternFill {

// Adds the gradient or pattern definitions of the SVG fragment to the
// root and, when it held exactly one, gives it a fresh id and points the
// fill of the highlighted element, or else of every selected element, at
// it. One undo step (also when the fragment held nothing).
void fillUrl(CSVGDocument &doc, const QString &fragment);

} // namespace PatternFill
