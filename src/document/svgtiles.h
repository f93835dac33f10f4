#pragma once

#include "model/svgrect.h"

#include <QtGlobal>

#include <vector>

class CSVGElement;

// One 150 x 150 cell of the document's tile index: the shapes whose bounds
// meet the cell, ascending by z number, so that a point hit test walks only
// the shapes of one cell, topmost first.
struct CSVGTile
{
    static constexpr int Size = 150;

    // Cell x in the upper 32 bits, cell y as an unsigned 32-bit value in the
    // lower 32 bits; x and y are the cell's corner in user units.
    static qint64 keyFor(int cellX, int cellY)
    {
        return static_cast<qint64>((static_cast<quint64>(static_cast<quint32>(cellX)) << 32)
                                   | static_cast<quint32>(cellY));
    }

    qint64 key = 0;
    CSVGRect square;
    // Not owned; the document takes an element out before it leaves or dies.
    std::vector<CSVGElement *> elements;
};
