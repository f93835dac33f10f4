/*
 * Turns the selected shapes step by step about a pivot. rotateSelection() drives a gesture: the
 * first call that is not a finishing one records the start matrices, later ones add their step,
 * and the finishing call applies its own step, reports the change and selects the pieces anew. The
 * pivot counts only on that first call. The rotating flag is shared by all documents.
 */
#include "document/svgrotation.h"

#include "document/svgdocument.h"
#include "model/svgelementshape.h"

namespace {

bool rotatingFlag = false;

} // namespace

CSVGRotation::CSVGRotation(CSVGDocument *document)
    : m_document(document)
{
}

CSVGRotation::~CSVGRotation() = default;

bool CSVGRotation::isRotating()
{
    return rotatingFlag;
}

void CSVGRotation::setRotating(bool rotating)
{
    rotatingFlag = rotating;
}

void CSVGRotation::begin(const QList<CSVGElement *> &selection, const QPointF &pivot)
{
    for (CSVGElement *element : selection) {
        if (!element || !element->isShape())
            continue;
        CSVGElementShape *shape = CSVGElementShape::fromElement(element);
        const QPointF centre = shape ? shape->bounds().toQRectF().center() : QPointF();
        // The map key is a plain pointer; the QPointer stored beside it is what tells rotate()
        // that the element is gone.
        m_startMatrices[element] = Start{element, element->ctm(), centre};
    }
    m_pivot = pivot;
}

void CSVGRotation::rotate(double step)
{
    m_totalAngle += step;
    const QString transform = QStringLiteral("transform");
    for (const auto &entry : m_startMatrices) {
        CSVGElement *element = entry.second.element.data();
        if (!element)
            continue;
        // Starts from the recorded matrix: after steps of 10 and 5 the shape is its start turned
        // by 15, whatever its attribute holds now.
        CSVGMatrix matrix = entry.second.matrix;
        matrix.preTranslate(-m_pivot.x(), -m_pivot.y());
        matrix.preRotate(m_totalAngle);
        matrix.preTranslate(m_pivot.x(), m_pivot.y());
        element->setAttribute(transform, matrix.toString(), true);
        element->updateCTM(nullptr, true);
    }
}

void CSVGRotation::finish()
{
    if (m_document)
        m_document->setContentChanged(true, true);
}

void CSVGDocument::RotationDeleter::operator()(CSVGRotation *rotation) const
{
    delete rotation;
}

void CSVGDocument::rotateSelection(double step, const QPointF &pivot, bool finish)
{
    const bool blocked = m_selection.isEmpty() || hasTearLine();
    // A finishing call starts no gesture, so its step has no effect when none is running.
    if (!blocked && !finish && !m_rotation) {
        beginTransformAction();
        CSVGRotation::setRotating(true);
        m_rotation.reset(new CSVGRotation(this));
        m_rotation->begin(m_selection, pivot);
    }
    if (!blocked && step != 0.0 && m_rotation)
        m_rotation->rotate(step);
    if (!finish)
        return;

    // The gesture always ends here, also when the selection emptied or a
    // tear line appeared meanwhile: a stuck gesture would turn stale shapes.
    endTransformAction();
    CSVGRotation::setRotating(false);
    if (!m_rotation)
        return;
    m_rotation->finish();
    m_rotation.reset();
    if (blocked)
        return;
    // A copy, because clearSelection() empties m_selection before the loop below reads it.
    const QList<CSVGElement *> selected = m_selection;
    // Holds back selectionChanged() until the scope ends, so clearing and selecting again emit it
    // once.
    const RefreshBatch batch(this);
    clearSelection();
    for (CSVGElement *element : selected)
        selectElement(element, Qt::green);
}
