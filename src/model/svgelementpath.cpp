#include "model/svgelementpath.h"

#include "model/svgconfig.h"
#include "model/svgelementprefetch.h"
#include "model/svgentitytexts.h"
#include "model/svgownpoint.h"

namespace {

const QString &dName()
{
    static const QString name = QStringLiteral("d");
    return name;
}

// The segments of a text that no element keeps, read into a per-thread list
// that keeps its room, valid until the next call on this thread.
const CSVGPathData &passingReading(const QString &text)
{
    constexpr int KeptSegments = 1 << 16;
    thread_local CSVGPathData scratch;
    if (scratch.segmentCount() > KeptSegments)
        scratch = CSVGPathData();
    scratch.parsePathDataInPlace(removeEntityTexts(text));
    return scratch;
}

} // namespace

CSVGElementPath::CSVGElementPath(CSVGDocument *document)
    : CSVGElementShape(document, QStringLiteral("path"), CSVGElementTag::Path)
{
}

CSVGElementPath::~CSVGElementPath() = default;

void CSVGElementPath::prefetchForDeletion() const
{
    CSVGElementShape::prefetchForDeletion();
    // The path's own lines: its data and the geometry it shares.
    ElementPrefetch::lines<sizeof(CSVGElementPath) - sizeof(CSVGElementShape)>(
        reinterpret_cast<const char *>(this) + sizeof(CSVGElementShape));
}

bool CSVGElementPath::storeField(const QString &name, const QString &value)
{
    if (name != dName())
        return false;
    std::shared_ptr<const FrozenGeometry> expected = std::move(m_expected);
    m_expected.reset();
    m_data = CSVGPathData();
    m_geometryOfUnread = false;
    if (expected && value == expected->text) {
        m_sharing = expected->segmentsKept;
        m_shared = m_sharing ? expected : nullptr;
        m_adopted = std::move(expected);
    } else {
        m_shared.reset();
        m_sharing = false;
        m_adopted.reset();
    }
    // Read when asked for (the same text, as the map keeps it).
    m_segmentsUnread = !m_sharing;
    m_unreadText = m_sharing ? QString() : value;
    m_segmentsAsRead = true;
    return true;
}

void CSVGElementPath::readSegments() const
{
    m_data.parsePathData(removeEntityTexts(m_unreadText));
    m_unreadText = QString();
    m_segmentsUnread = false;
}

void CSVGElementPath::segmentsChanged()
{
    if (m_segmentsUnread)
        readSegments();
    m_geometryOfUnread = false;
    m_segmentsAsRead = false;
    m_adopted.reset();
    if (m_sharing) {
        m_data = m_shared->data.copy();
        m_sharing = false;
    }
}

std::shared_ptr<const CSVGElementPath::FrozenGeometry> CSVGElementPath::freezeGeometry()
{
    if (!m_segmentsAsRead)
        return nullptr;
    updateGeometry();
    auto frozen = std::make_shared<FrozenGeometry>();
    frozen->text = storedAttribute(CSVGConfig::attributeId(dName()));
    if (m_sharing) {
        frozen->data = m_shared->data.copy();
    } else if (m_segmentsUnread) {
        // Not read here either: the copy reads them when it is asked for them.
        frozen->segmentsKept = false;
    } else {
        // The segments move into the frozen copy and this path shares them
        // from now on, as a path written with a frozen copy's text does,
        // until one of them changes: a copy of a large design holds no
        // second array of every path's segments.
        frozen->data = std::move(m_data);
        m_data = CSVGPathData();
    }
    frozen->path = cachedPath();
    frozen->outlineBox = m_outlineBox;
    if (!m_sharing && frozen->segmentsKept) {
        m_shared = frozen;
        m_sharing = true;
    }
    return frozen;
}

void CSVGElementPath::expectGeometry(std::shared_ptr<const FrozenGeometry> geometry)
{
    m_expected = std::move(geometry);
}

CSVGPathSeg *CSVGElementPath::segment(int index)
{
    segmentsChanged();
    return m_data.segment(index);
}

CSVGPathSeg *CSVGElementPath::segmentFromEnd(int index)
{
    segmentsChanged();
    return m_data.segmentFromEnd(index);
}

// --- Geometry -------------------------------------------------------------------

bool CSVGElementPath::hitTest(const QPointF &point, QString &id)
{
    updateGeometry();
    QPointF own;
    if (!mapToOwnCoordinates(ctm(), point, own))
        return false;
    // Outside the polygon's box (with a margin for the rounding of its
    // sides) no polygon is needed: a click on a group tries every piece in it.
    constexpr double Margin = 1e-6;
    const CSVGRect &box = m_outlineBox;
    if (own.x() < box.x - Margin || own.x() > box.x + box.width + Margin
        || own.y() < box.y - Margin || own.y() > box.y + box.height + Margin)
        return false;
    if (!CSVGConfig::pointInPolygon(outlinePolygon(), own))
        return false;
    id = this->id();
    return true;
}

void CSVGElementPath::updateGeometry()
{
    if (isGeometryDirty()) {
        if (m_adopted) {
            // Built from these very segments by the path this one copies.
            cachedPath() = m_adopted->path;
            m_outlineBox = m_adopted->outlineBox;
            m_adopted.reset();
            m_geometryOfUnread = m_segmentsUnread;
        } else if (m_segmentsUnread) {
            // Built once from a passing reading; the same text gives the same
            // path again, so a later rebuild keeps it.
            if (!m_geometryOfUnread) {
                const CSVGPathData &read = passingReading(m_unreadText);
                cachedPath() = read.buildPainterPath();
                m_outlineBox = CSVGRect::fromQRectF(read.outlinePolygonBounds());
                m_geometryOfUnread = true;
            }
        } else {
            cachedPath() = data().buildPainterPath();
            // The bounds are taken from the points of the polygon as they are
            // walked.
            m_outlineBox = CSVGRect::fromQRectF(data().outlinePolygonBounds());
        }
        // The polygon is made only when picking asks for it.
        m_outlinePolygon = QPolygonF();
        m_outlinePolygonBuilt = false;
    }
    CSVGElementShape::updateGeometry();
}

const QPolygonF &CSVGElementPath::outlinePolygon()
{
    updateGeometry();
    if (!m_outlinePolygonBuilt) {
        data().buildOutlinePolygon(m_outlinePolygon);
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
    segmentsChanged();
    return m_data.moveTo(x, y);
}

CSVGPathSegLineto *CSVGElementPath::lineTo(double x, double y)
{
    segmentsChanged();
    return m_data.lineTo(x, y);
}

CSVGPathSegCurvetoCubic *CSVGElementPath::curveTo(double x1, double y1, double x2, double y2,
                                                  double x, double y)
{
    segmentsChanged();
    return m_data.curveTo(x1, y1, x2, y2, x, y);
}

void CSVGElementPath::closePath()
{
    segmentsChanged();
    m_data.closePath();
    updateGeometry();
}

void CSVGElementPath::removeSegment(const CSVGPathSeg *segment)
{
    // A segment read while they were shared is found where it stands.
    int index = -1;
    if (m_sharing) {
        for (int i = 0; i < m_shared->data.segmentCount() && index < 0; ++i) {
            if (m_shared->data.segment(i) == segment)
                index = i;
        }
    }
    segmentsChanged();
    m_data.removeSegment(index >= 0 ? m_data.segment(index) : segment);
}
