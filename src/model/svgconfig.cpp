#include "model/svgconfig.h"

#include <QReadLocker>
#include <QWriteLocker>

CSVGConfig &CSVGConfig::instance()
{
    // Construct on first use: static initialisers of other files may already
    // need the tables, and the order across files is unspecified.
    static CSVGConfig config;
    return config;
}

CSVGConfig::CSVGConfig()
{
    buildColorKeywords();
    buildElementTable();
    buildAttributeTable();
    buildDefaults();
    buildXmlSpaceFlags();
}

double CSVGConfig::pixelsPerMm()
{
    const CSVGConfig &c = instance();
    QReadLocker lock(&c.m_factorLock);
    return c.m_pixelsPerMm;
}

double CSVGConfig::mmPerPoint()
{
    const CSVGConfig &c = instance();
    QReadLocker lock(&c.m_factorLock);
    return c.m_mmPerPoint;
}

double CSVGConfig::pixelsPerPoint()
{
    const CSVGConfig &c = instance();
    QReadLocker lock(&c.m_factorLock);
    return c.m_pixelsPerPoint;
}

double CSVGConfig::pointsPerPixel()
{
    const CSVGConfig &c = instance();
    QReadLocker lock(&c.m_factorLock);
    return c.m_pointsPerPixel;
}

double CSVGConfig::interfaceScale()
{
    const CSVGConfig &c = instance();
    QReadLocker lock(&c.m_factorLock);
    return c.m_interfaceScale;
}

void CSVGConfig::setUnitFactors(double pixelsPerMm, double mmPerPoint, double pixelsPerPoint,
                                double pointsPerPixel)
{
    CSVGConfig &c = instance();
    QWriteLocker lock(&c.m_factorLock);
    c.m_pixelsPerMm = pixelsPerMm;
    c.m_mmPerPoint = mmPerPoint;
    c.m_pixelsPerPoint = pixelsPerPoint;
    c.m_pointsPerPixel = pointsPerPixel;
}

void CSVGConfig::setInterfaceScale(double scale)
{
    CSVGConfig &c = instance();
    QWriteLocker lock(&c.m_factorLock);
    c.m_interfaceScale = scale;
}

double CSVGConfig::interfaceScaleForDpi(double logicalDpi)
{
    const double ratio = logicalDpi / 96.0;
    if (ratio < 1.1)
        return 1.0;
    if (ratio < 1.4)
        return 1.25;
    if (ratio < 1.6)
        return 1.5;
    if (ratio < 1.8)
        return 1.75;
    return 2.0;
}
