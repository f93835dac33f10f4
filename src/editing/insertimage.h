#pragma once

#include <QRectF>
#include <QString>

class CSVGDocument;
class CSVGElement;

// The picture command: a new "image" placed as its caller measured it.
namespace InsertImage {

// A new "image" of the reference (a data URI or a file name) over the
// placement in millimetres, on top of the design and selected; one undo
// step. Every road that places a picture comes here with the size the
// picture's header gives (Pictures::Header::millimetres). Null when the
// design has no root to hold it.
CSVGElement *insertImage(CSVGDocument &doc, const QString &href, const QRectF &placement);

} // namespace InsertImage
