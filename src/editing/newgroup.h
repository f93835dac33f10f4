#pragma once

#include <QList>

class CSVGDocument;
class CSVGElement;

// Moves the members, in drawing order, into one new "g" at the end of the
// root and marks its holes. Null (nothing moved) without a root.
CSVGElement *appendGroupOf(CSVGDocument &document, QList<CSVGElement *> members);
