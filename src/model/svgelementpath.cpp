#include "model/svgelementpath.h"

#include "model/svgconfig.h"
#include "model/svgentitytexts.h"
#include "model/svgownpoint.h"

namespace {

const QString &dName()
{
    static const QString name = QStringLiteral("d");
    return name;
}

} // namespace

CSVGElementPath::CSVGElementPath(CSVGDocument *document)
    : CSVGElementShape(document, QStringLiteral("path"), CSVGElementTag::Path)
{
}

CSVGElementPath::~CSVGElementPath() = default;

bool CSVGElementPath::storeField(const QString &name, const QString &value)
{
    if (name != dName())
        return false;
    m_data.parsePathData(removeEntityTexts(value));
    return true;
}

// --- Geometry -------------------------------------------------------------------

bool CSVGElementPath::hitTest(const QPointF &point, QString &id)
{
    updateGeometry();
    QPointF own;
    if (!mapToOwnCoordinates(ctm(), point, own))
        return false;
    if (!CSVGConfig::pointInPolygon(outlinePolygon(), own))
        return false;
    id = this->id();
    return true;
}

void CSVGElementPath::updateGeometry()
{
    if (isGeometryDirty()) {
        cachedPath() = m_data.buildPainterPath();
        // The polygon is made only when picking asks for it; the bounds are
        // taken from the same points as they are walked.
        m_outlinePolygon = QPolygonF();
        m_outlinePolygonBuilt = false;
        m_outlineBox = CSVGRect::fromQRectF(m_data.outlinePolygonBounds());
    }
    CSVGElementShape::updateGeometry();
}

const QPolygonF &CSVGElementPath::outlinePolygon()
{
    updateGeometry();
    if (!m_outlinePolygonBuilt) {
        m_data.buildOutlinePolygon(m_outlinePolygon);
        m_outlinePolygonBuilt = true;
    }
    return m_outlinePolygon;
}

void CSVGElementPath::buildPath()
{
    setLocalBounds(m_outlineBox);
}

// --- Segments ---------------------------------------------------------------------

CSVGPathSegMoveto *CSVGElementPath::moveTo(double x, double y)
{
    return m_data.moveTo(x, y);
}

CSVGPathSegLineto *CSVGElementPath::lineTo(double x, double y)
{
    return m_data.lineTo(x, y);
}

CSVGPathSegCurvetoCubic *CSVGElementPath::curveTo(double x1, double y1, double x2, double y2,
                                                  double x, double y)
{
    return m_data.curveTo(x1, y1, x2, y2, x, y);
}

void CSVGElementPath::closePath()
{
    m_data.closePath();
    updateGeometry();
}

void CSVGElementPath::removeSegment(const CSVGPathSeg *segment)
{
    m_data.removeSegment(segment);
}
