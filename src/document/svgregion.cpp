#include "document/svgregion.h"

#include <utility>

CSVGRegion *CSVGRegion::findContainer(std::vector<CSVGRegion> &list, std::size_t from) const
{
    for (std::size_t i = from; i < list.size(); ++i) {
        if (&list[i] != this && list[i].path.contains(path))
            return &list[i];
    }
    return nullptr;
}

bool CSVGRegion::insertIntoContainer(std::vector<CSVGRegion> &list, std::size_t from) const &
{
    CSVGRegion *container = findContainer(list, from);
    if (!container)
        return false;
    container->children.push_back(*this);
    return true;
}

bool CSVGRegion::insertIntoContainer(std::vector<CSVGRegion> &list, std::size_t from) &&
{
    CSVGRegion *container = findContainer(list, from);
    if (!container)
        return false;
    container->children.push_back(std::move(*this));
    return true;
}
