#include "document/svgcopy.h"

QString CSVGCopy::writtenText() const
{
    if (!text.isEmpty() || elements.empty())
        return text;
    QByteArray pieces;
    for (const CSVGElementSnapshot &piece : elements) {
        piece.writeXmlUtf8(pieces, 0);
        pieces += '\n';
    }
    return definitions + QString::fromUtf8(pieces);
}
