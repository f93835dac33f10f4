#pragma once

#include <QImage>
#include <QLabel>
#include <QPolygon>

class QMenu;

// Shows an image at a zoom factor with an editable four-corner quad on top.
// Corners are kept in image pixels in the order top-left, bottom-left,
// bottom-right, top-right. While Space is held, a left drag asks the
// surrounding scroll area to pan and the wheel zooms.
//
// Only the part of the image a paint exposes is drawn, scaled on the way, so
// a photo of many million pixels costs no more to show than a small one; the
// zoom stays between kMinZoom and kMaxZoom.
class ImageWidget : public QLabel
{
    Q_OBJECT
public:
    // Results of hitTest: near a corner (by quad point 0, 1, 3, 2), inside, elsewhere.
    enum Hit {
        HitPoint0 = 4,
        HitPoint1 = 5,
        HitPoint3 = 6,
        HitPoint2 = 7,
        HitInside = 8,
        HitNone = 9
    };

    explicit ImageWidget(QWidget *parent = nullptr);
    ~ImageWidget() override;

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    void setPolygon(const QPolygon &quad);
    QPolygon getPolygon() const { return m_quad; }
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    // Kept within kMinZoom and kMaxZoom; a zoom that is no number is ignored.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // An image pixel never covers more than this many screen pixels a side,
    // and the whole image never shrinks below a hundredth.
    static constexpr double kMaxZoom = 16.0;
    static constexpr double kMinZoom = 0.01;

    int hitTest(const QPoint &widgetPoint);
    // The image pixels a paint of the widget area exposed draws.
    QRect imageAreaOf(const QRect &widgetArea) const;

signals:
    void roiRectChange(int pixelWidth, int pixelHeight);
    void scrollChange(int width, int height);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void clearQuad();
    void saveImage();
    QPoint toWidget(const QPoint &imagePoint) const;

    bool m_dragging = false;
    int m_handle = HitNone;
    int m_lastGlobalX = 0;
    int m_lastGlobalY = 0;
    QPolygon m_quad;
    QImage m_image;
    QMenu *m_menu = nullptr;
    bool m_editable = false;
    bool m_spaceHeld = false;
    double m_zoom = 1.0;
};
