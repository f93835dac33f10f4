/*
 * Collects the ids named by fill, stroke and clip path, in that order, duplicates kept.
 */
#include "model/svgpaintvalues.h"

#include "model/svgconfig.h"

QStringList CSVGPaintValues::references() const
{
    QStringList ids;
    for (const QString *value : { &fill, &stroke, &clipPath }) {
        const QString id = serverId(*value);
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

QString CSVGPaintValues::serverId(const QString &value)
{
    // Colours leave here: "red" by its length, "#ff0000" for lacking "url(".
    if (value.size() <= 3 || !value.contains(QLatin1String("url(")))
        return QString();
    return CSVGConfig::urlRefId(value);
}
