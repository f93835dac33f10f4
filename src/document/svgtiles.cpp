// The tile index: shapes in square cells so that a point hit test walks the
// shapes of one cell only, topmost first.

#include "document/svgdocument.h"

#include "model/svgelementshape.h"
#include "model/svgelementtag.h"

#include <algorithm>
#include <cmath>

namespace {

// Cell numbers are clamped so that cell * 150 stays a 32-bit integer.
constexpr double MaxCellIndex = 2147483647.0 / CSVGTile::Size - 1.0;

double clampedCell(double cell)
{
    // Clamped while still a double, because callers cast the result to int and a value out of
    // range has no defined result there.
    return std::max(-MaxCellIndex, std::min(MaxCellIndex, cell));
}

// First cell of a range from its low corner: -10 gives -1, -150 gives -2.
double startCell(double v)
{
    const double cell = v >= 0 ? std::trunc(v / CSVGTile::Size)
                               : -(std::trunc(-v / CSVGTile::Size) + 1.0);
    return clampedCell(cell);
}

// Cell after the last one of a range from its high corner: 150 gives 2,
// -10 gives 0.
double endCell(double v)
{
    const double cell = v >= 0 ? std::trunc(v / CSVGTile::Size) + 1.0 : std::trunc(v / CSVGTile::Size);
    return clampedCell(cell);
}

} // namespace

// Returns the cells a rectangle meets and creates those not there yet. From x = -10 to 160 these
// are the columns -1, 0 and 1. The result is empty for a corner that is not finite and for more
// than MaxCellsPerElement cells.
std::vector<CSVGTile *> CSVGDocument::tilesForRect(const CSVGRect &rect)
{
    std::vector<CSVGTile *> result;
    // In the result of corners(), width and height hold the high corner, not an extent.
    const CSVGRect c = rect.corners();
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.width)
        || !std::isfinite(c.height))
        return result;
    const double x0 = startCell(c.x), x1 = endCell(c.width);
    const double y0 = startCell(c.y), y1 = endCell(c.height);
    // The product is taken in doubles, so a huge rectangle cannot overflow before it is compared.
    if (x1 <= x0 || y1 <= y0 || (x1 - x0) * (y1 - y0) > MaxCellsPerElement)
        return result;
    result.reserve(static_cast<size_t>((x1 - x0) * (y1 - y0)));
    for (int cx = static_cast<int>(x0); cx < static_cast<int>(x1); ++cx) {
        for (int cy = static_cast<int>(y0); cy < static_cast<int>(y1); ++cy) {
            const int x = cx * CSVGTile::Size;
            const int y = cy * CSVGTile::Size;
            const qint64 key = CSVGTile::keyFor(x, y);
            auto it = m_tileMap.find(key);
            if (it == m_tileMap.end()) {
                auto tile = std::make_unique<CSVGTile>();
                tile->key = key;
                tile->square = CSVGRect(x, y, CSVGTile::Size, CSVGTile::Size);
                // The map holds a plain pointer while m_tiles owns the cell; the cell's address
                // stays valid when that vector grows.
                it = m_tileMap.emplace(key, tile.get()).first;
                m_tiles.push_back(std::move(tile));
            }
            result.push_back(it->second);
        }
    }
    return result;
}

void CSVGDocument::addToTileList(std::vector<CSVGElement *> &list, CSVGElement *element)
{
    // Before the first entry with a greater z number; equal ones stay before.
    const int z = element->zNumber();
    // The z number is read at insertion only. When numbers change the order later, the shapes must
    // be entered again, since elementAt() relies on ascending lists.
    const auto at = std::find_if(list.begin(), list.end(),
                                 [z](const CSVGElement *entry) { return entry->zNumber() > z; });
    list.insert(at, element);
}

void CSVGDocument::insertIntoTiles(CSVGElement *element)
{
    if (!element)
        return;
    // A container is not entered itself; its displayed shapes are, down through nested containers.
    if (CSVGElementTag::isContainer(element->tagId())) {
        for (CSVGElement *child : element->childElements()) {
            if (child->isShape() && child->isDisplayed())
                insertIntoTiles(child);
        }
        return;
    }
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return;
    // Taking the old entries out first makes a repeated call a move: the shape is never listed
    // twice in a cell.
    removeFromTiles(element);
    const CSVGRect box = shape->bounds();
    std::vector<CSVGTile *> tiles = tilesForRect(box);
    const CSVGRect c = box.corners();
    // No cells despite finite corners means the box spans too many of them or lies beyond the
    // clamped range. Such a shape goes to one list that each hit test also walks.
    const bool oversized = tiles.empty() && std::isfinite(c.x) && std::isfinite(c.y)
            && std::isfinite(c.width) && std::isfinite(c.height);
    if (element->isDisplayed()) {
        for (CSVGTile *tile : tiles)
            addToTileList(tile->elements, element);
        if (oversized)
            addToTileList(m_oversizedShapes, element);
    }
    // Recorded even without cells: forgetTileEntries() returns early for an unrecorded element and
    // would leave an oversized shape in its list.
    m_tileEntries.insert(element, std::move(tiles));
}

void CSVGDocument::forgetTileEntries(const CSVGElement *element)
{
    // Pointer comparisons only: the element may be half destroyed.
    const auto it = m_tileEntries.find(element);
    if (it == m_tileEntries.end())
        return;
    // Goes by the cells recorded at insertion, not by the present bounds, which may have changed
    // since. A hidden shape has recorded cells but is in none of their lists.
    for (CSVGTile *tile : it.value()) {
        auto &list = tile->elements;
        const auto at = std::find(list.begin(), list.end(), element);
        if (at != list.end())
            list.erase(at);
    }
    const auto big = std::find(m_oversizedShapes.begin(), m_oversizedShapes.end(), element);
    if (big != m_oversizedShapes.end())
        m_oversizedShapes.erase(big);
    m_tileEntries.erase(it);
}

void CSVGDocument::removeFromTiles(CSVGElement *element)
{
    if (!element || m_tileEntries.isEmpty())
        return;
    forgetTileEntries(element);
    // Every kind is walked, so no entry outlives its element however it was
    // entered.
    for (CSVGElement *child : element->childElements())
        removeFromTiles(child);
}

void CSVGDocument::clearTiles()
{
    // Entries and map point to cells that m_tiles owns, so they are emptied before the cells are
    // freed. Pointers handed out earlier by tilesOf() or tileForKey() are invalid afterwards.
    m_tileEntries.clear();
    m_oversizedShapes.clear();
    m_tileMap.clear();
    m_tiles.clear();
}

std::vector<CSVGTile *> CSVGDocument::tilesOf(const CSVGElement *element) const
{
    // Gives an empty list both for an element not entered and for an oversized one.
    return m_tileEntries.value(element);
}

CSVGTile *CSVGDocument::tileForKey(qint64 key) const
{
    const auto it = m_tileMap.find(key);
    return it == m_tileMap.end() ? nullptr : it->second;
}

CSVGElement *CSVGDocument::elementAt(int x, int y)
{
    // Rounds as tilesForRect() does, so the keys agree: x = -10 gives cell -1 and corner -150.
    const int cx = static_cast<int>(startCell(x)) * CSVGTile::Size;
    const int cy = static_cast<int>(startCell(y)) * CSVGTile::Size;
    const CSVGTile *tile = tileForKey(CSVGTile::keyFor(cx, cy));
    if (!tile && m_oversizedShapes.empty())
        return nullptr;
    static const std::vector<CSVGElement *> none;
    const std::vector<CSVGElement *> &cell = tile ? tile->elements : none;
    // Both lists ascend by z number: walk them together from the top.
    auto a = cell.rbegin();
    auto b = m_oversizedShapes.rbegin();
    while (a != cell.rend() || b != m_oversizedShapes.rend()) {
        CSVGElement *entry;
        // The greater z number goes first, and on a tie the cell's entry. With 3 and 8 in the cell
        // and an oversized 5, the order is 8, 5, 3.
        if (b == m_oversizedShapes.rend()
            || (a != cell.rend() && (*a)->zNumber() >= (*b)->zNumber()))
            entry = *a++;
        else
            entry = *b++;
        CSVGElement *result = nullptr;
        hitElement(entry, x, y, result);
        if (result)
            return result;
    }
    return nullptr;
}

// Tests the element before its children, so its own hit wins over theirs. A locked element is
// never the result, but its children are still tried, last one first. The caller must pass result
// as null, since the loop stops once it is set.
void CSVGDocument::hitElement(CSVGElement *element, double x, double y, CSVGElement *&result)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return;
    QString id;
    if (!element->isLocked() && shape->hitTest(QPointF(x, y), id)) {
        result = element;
        return;
    }
    const QList<CSVGElement *> &children = element->childElements();
    for (auto it = children.crbegin(); it != children.crend() && !result; ++it)
        hitElement(*it, x, y, result);
}
