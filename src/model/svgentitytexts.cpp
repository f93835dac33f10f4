#include "model/svgentitytexts.h"

#include <QLatin1String>

QString removeEntityTexts(const QString &text)
{
    // Most texts hold no "&": hand them back shared, without copying.
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString result = text;
    for (const QLatin1String entity : { QLatin1String("&#xD;"), QLatin1String("&#xA;"),
                                        QLatin1String("&#x9;"), QLatin1String("&#20;") })
        result.remove(entity, Qt::CaseSensitive);
    return result;
}
