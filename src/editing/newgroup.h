#pragma once

#include "document/svggroupactions.h"

#include <QList>

#include <vector>

class CSVGDocument;
class CSVGElement;

// Moves the members, in drawing order, into one new "g" at the end of the
// root and marks its holes. Null (nothing moved) without a root. places,
// when given, receives where each member stood before (for the undo step).
CSVGElement *appendGroupOf(CSVGDocument &document, QList<CSVGElement *> members,
                           std::vector<CActionGroup::Place> *places = nullptr);
