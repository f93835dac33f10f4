#pragma once

#include <QString>

class CSVGElement;

namespace ZorbixTest {

enum TreeDumpOption {
    DumpWithoutIds = 0,
    // Also list the "id" attribute (automatic ids depend on the run).
    DumpWithIds = 1,
};

// The subtree as text, one line per element, two blanks of indent per level:
// the tag name, the attributes with a value in name order as name="value", then
// the text in quotes when the element has one. In values and texts a
// backslash, a quote, a line feed, a carriage return and a tab are written as
// \\ \" \n \r \t, so that every line stays one line.
// Example:  svg viewBox="0 0 10 10"\n  path d="M0 0"\n
QString dumpTree(const CSVGElement *element, TreeDumpOption option = DumpWithoutIds);

} // namespace ZorbixTest
