#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

class CSVGElement;

namespace ZorbixTest {

using AttributeList = QVector<QPair<QString, QString>>;

// Sets the id (when not empty) and the attributes of the element, appends it
// to parent with its ids registered and returns it; the parent owns it.
CSVGElement *appendElement(CSVGElement *parent, std::unique_ptr<CSVGElement> element,
                           const QString &id, const AttributeList &attributes = {});

// The same for a new element made by the parent's document from the tag name.
CSVGElement *appendNewElement(CSVGElement *parent, const QString &tagName, const QString &id,
                              const AttributeList &attributes = {});

} // namespace ZorbixTest
