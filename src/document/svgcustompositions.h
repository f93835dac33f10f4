#pragma once

#include <QJsonArray>
#include <QString>

// The root attribute "custom_positions": base64 of Qt's binary JSON form of a
// JSON document holding one array. The binary form is deprecated in Qt, so
// this is the only place that touches it.
class CSVGCustomPositions
{
public:
    // The array held by the attribute text; an empty array when the text is not
    // strict base64, not valid binary JSON, or holds no array.
    static QJsonArray fromAttribute(const QString &text);
    // The attribute text for the array (also for an empty array).
    static QString toAttribute(const QJsonArray &positions);
};
