#pragma once

#include "model/svgelementsnapshot.h"

#include <QString>

#include <vector>

// A copied selection: its SVG text, which any document can read, and, when
// every copied element stands alone (shapes and groups of shapes without
// character data, referring to no definition or style rule), the elements
// themselves as they were at the copy. A paste within this program builds
// them from those and never reads the text back; what the text would give
// is the same.
struct CSVGCopy
{
    // Empty when the copy was asked for its text only when needed
    // (CSVGDocument::CopyText::WhenNeeded) and the elements stand alone.
    QString text;
    std::vector<CSVGElementSnapshot> elements;
    bool standsAlone = false;
};
