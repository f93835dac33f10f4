#pragma once

#include <QString>
#include <QStringList>

class CSVGElement;

namespace ZorbixTest {

// A one-line text of an element and its subtree, for comparing trees in tests
// (dumpTree in treedump.h gives every attribute, one line per element):
//   tag#id[name=value name=value](child child ...)
// "#id" is left out for an element without an id; only the attributes named
// are shown, in the order given, and only when their value is not empty; the
// parentheses only when there are children. A null element gives "null".
QString compactTree(const CSVGElement *element, const QStringList &attributes = {});

// The compact texts of the element's children, separated by single spaces.
QString compactChildren(const CSVGElement *element, const QStringList &attributes = {});

// The ids of the element's children, separated by single spaces.
QString childIds(const CSVGElement *element);

} // namespace ZorbixTest
