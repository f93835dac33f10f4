#pragma once

#include <QRubberBand>

// The rectangle of a left drag on the canvas, in view pixels.
class SelectRubberBand : public QRubberBand
{
public:
    explicit SelectRubberBand(QWidget *view)
        : QRubberBand(QRubberBand::Rectangle, view)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override { QRubberBand::paintEvent(event); }
};
