#include "support/svgload.h"

#include "document/svgdocument.h"

namespace ZorbixTest {

bool loadSvg(CSVGDocument &document, const QString &text)
{
    return document.loadFromText(text, false);
}

std::unique_ptr<CSVGDocument> loadSvg(const QString &text)
{
    auto document = std::make_unique<CSVGDocument>();
    loadSvg(*document, text);
    return document;
}

} // namespace ZorbixTest
