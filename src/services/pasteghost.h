#pragma once

#include <QAbstractGraphicsShapeItem>
#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <vector>

// The outline of a copy that follows the pointer until the copy is placed.
//
// A copy of a whole design holds thousands of outlines: the ghost never
// builds, moves or strokes them again while it follows the pointer. Moving
// it moves the item; it shows a picture of its outline drawn once for the
// zoom in use, and draws it again only after a zoom, or when a ghost larger
// than the view is moved beyond the part the picture holds. The pen's width
// is in scene units, as for any shape item; 0 draws one device pixel.
//
// A QObject as well, so that the copy buffer notices when the scene that
// shows it deletes it.
class CPasteGhost : public QObject, public QAbstractGraphicsShapeItem
{
public:
    // outlines in scene units, where the copied pieces lie.
    explicit CPasteGhost(const std::vector<QPainterPath> &outlines);

    // The box of the outline where the ghost shows it now.
    QRectF outlineRect() const { return m_box.translated(pos()); }
    // Moves the ghost so that the centre of its outline lies on the point.
    void moveCentreTo(const QPointF &point);
    // How many times the picture was drawn: once per zoom, unless moves
    // leave the part of a large ghost it holds.
    int picturesDrawn() const { return m_picturesDrawn; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    struct Subpath
    {
        QPainterPath path;
        QRectF box;
    };

    void drawPicture(const QTransform &scale, const QRectF &area, double penPixels);

    std::vector<Subpath> m_subpaths;
    QRectF m_box;

    // The picture and what it was drawn for: the item area it holds, the
    // scale and the pen's device width.
    QImage m_picture;
    QRectF m_pictureArea;
    QTransform m_pictureScale;
    double m_picturePen = -1.0;
    int m_picturesDrawn = 0;
};
