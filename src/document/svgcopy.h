#pragma once

#include "model/svgelementsnapshot.h"

#include <QString>

#include <vector>

// A copied selection: its SVG text, which any document can read, and, when
// every copied piece reads back as it stands (shapes and groups of shapes
// without character data), the pieces themselves as they were at the copy,
// with the text of the definitions and the style sheet they refer to. A
// paste within this program builds the pieces from those and reads only the
// definitions' text; what the whole text would give is the same.
struct CSVGCopy
{
    // The whole copy text. Empty when the copy was asked for its text only
    // when needed (CSVGCopyPaste::CopyText::WhenNeeded) and the pieces stand
    // alone: writtenText() writes it then.
    QString text;
    // The head of the text: the style sheet of the class rules the pieces
    // name and the definitions they refer to; empty when they refer to none.
    QString definitions;
    // The pieces, when they read back as they stand.
    std::vector<CSVGElementSnapshot> elements;
    bool standsAlone = false;
    // The elements the copy holds, definitions included: what a paste builds.
    std::size_t elementCount = 0;

    // Whether nothing was copied.
    bool isEmpty() const { return text.isEmpty() && elements.empty(); }
    // The whole text: as written at the copy, or now from the head and the
    // pieces as they were taken.
    QString writtenText() const;
};
