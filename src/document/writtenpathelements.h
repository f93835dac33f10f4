#pragma once

#include "model/svgelementpath.h"

#include <QPainterPath>

#include <functional>
#include <memory>
#include <vector>

class CSVGDocument;
class CSVGElement;

using WrittenGeometry = std::shared_ptr<const CSVGElementPath::FrozenGeometry>;

// A new "path" element of the document holding the geometry
// (writtenPathGeometry), as CSVGDocument::createPathElement makes it from a
// painter path: not attached, styled as a new shape, its matrix and geometry
// up to date.
std::unique_ptr<CSVGElement> createWrittenPathElement(CSVGDocument &document,
                                                      WrittenGeometry geometry);

// writtenPathGeometry(outline(i)) for every i below count, on several threads
// that wait for each other before this returns: outline must touch no
// element and nothing else shared.
std::vector<WrittenGeometry>
writtenGeometries(int count, const std::function<QPainterPath(int)> &outline);
