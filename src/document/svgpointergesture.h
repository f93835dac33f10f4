#pragma once

#include "document/svgmarkers.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>

class CActionBase;
class CSVGElement;

// Where the pointer gesture of the editing tools stands: the press, the last
// point, a drag of the selection and the rubber band. The tool state machine
// (src/editing) moves it; the document keeps it because the end of an undo
// step lands a drag of the selection not yet written.
struct CSVGPointerGesture
{
    QPointF pressPoint;
    QPointF lastPoint;
    bool buttonDown = false;
    bool panning = false;
    bool dragStarted = false;
    // A tear line keeps the pieces where they are: the drag moves nothing.
    bool dragBlocked = false;
    QPointF dragOffset;
    // How far the drag has moved the selection beyond where its elements
    // stand; written into them when the drag ends.
    QPointF dragPending;
    bool reselect = false;
    CSVGHandle snapHandle;
    // The document's own rubber band of tool 0 (width and height may be negative).
    QRectF rubberBand;
    // Whether the current select-tool gesture is a rubber band (which never
    // turns into a drag, however thin it is).
    bool bandActive = false;
    QPointer<CSVGElement> gestureElement;
    // Read only once found on the undo stack, where it is alive.
    const CActionBase *gestureAction = nullptr;
};
