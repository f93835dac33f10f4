/*
 * Asks first whether the viewport has a cursor of its own, since cursor() otherwise gives the
 * parent's.
 */
#include "support/canvasbusy.h"

#include <QAbstractScrollArea>

bool ZorbixTest::canvasIsBusy(const QAbstractScrollArea &canvas)
{
    const QWidget *const area = canvas.viewport();
    return area->testAttribute(Qt::WA_SetCursor) && area->cursor().shape() == Qt::BusyCursor;
}
