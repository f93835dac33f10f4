#pragma once

class CSVGElement;
class CSVGRect;

// Left-to-right order of pieces: by the left edge of their bounds, or by the
// top edge when the left edges lie within 0.001 mm. Elements that are not
// drawable come after every drawable one and are equivalent among
// themselves.
bool lessByLeftEdge(CSVGElement *a, CSVGElement *b);
// The same order on bounds already taken (null for an element that is not
// drawable), for sorts that measure each element once.
bool lessByLeftEdgeBounds(const CSVGRect *a, const CSVGRect *b);
