#pragma once

#include <QString>
#include <QStringList>

// The values by which an element's painting may refer to other elements: its
// computed fill and stroke (inherited or given by a class rule as well) and
// its own clip path. Kept as they are, shared and unparsed, so that another
// thread can read the ids they name.
struct CSVGPaintValues
{
    QString fill;
    QString stroke;
    QString clipPath;

    // The ids of the paint servers and the clip path they name.
    QStringList references() const;
    // The id a paint value such as "url(#grad)" refers to; empty for colours.
    static QString serverId(const QString &value);
};
