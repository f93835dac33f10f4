/*
 * Builds the shared options record on the first call; later calls return the same object,
 * including values parsed since.
 */
#include "output/hpgloptions.h"

#include "model/svgconfig.h"

#include <QString>

HpglOptions &HpglOptions::current()
{
    static HpglOptions options = [] {
        HpglOptions o;
        o.CuttingLength = CSVGConfig::value(QStringLiteral("CuttingLength")).toInt();
        o.CuttingGap = CSVGConfig::value(QStringLiteral("CuttingGap")).toDouble();
        return o;
    }();
    return options;
}
