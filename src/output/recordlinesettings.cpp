#include "output/recordlinesettings.h"

std::optional<int> recordLineSetting(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    bool ok = false;
    const int number = value.toString().toInt(&ok, 10);
    return ok ? number : 0;
}
