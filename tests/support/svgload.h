#pragma once

#include <QString>

#include <memory>

class CSVGDocument;

namespace ZorbixTest {

// Loads inline SVG text into the document as a file's content would be
// (CSVGDocument::loadFromText, no ungrouping). A text without an "svg"
// element gets a root sized to the canvas.
bool loadSvg(CSVGDocument &document, const QString &text);
// A new document holding the text.
std::unique_ptr<CSVGDocument> loadSvg(const QString &text);

} // namespace ZorbixTest
