#pragma once

#include "geometry/outlineregion.h"

class CSVGElement;

// Outline regions of elements: the region's source is the element its outline
// came from.
using CSVGRegion = OutlineRegion<CSVGElement>;
using CSVGRegionList = std::vector<CSVGRegion>;
