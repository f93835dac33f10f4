#pragma once

class CSVGDocument;

// Grouping the whole drawing by containment: every outer outline with the
// holes inside it.
namespace AutoGroup {

// Groups every outer outline of the root's pieces with the outlines inside
// it; the groups replace the pieces they came from, as one undo step.
void autoGroup(CSVGDocument &doc);

} // namespace AutoGroup
