#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A serial line setting of a cutter record ("baudrate", "databit", "parity",
// "stopbit"). Only a non-empty JSON string counts: any other value, the number
// 9600 included, is empty (nullopt). A string that is not a decimal integer gives 0.
std::optional<int> recordLineSetting(const QJsonObject &record, const QString &key);
