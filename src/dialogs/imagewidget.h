#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPolygon>

class QMenu;

// Shows an image at a zoom factor with an editable four-corner quad on top.
// Corners are kept in image pixels in the order top-left, bottom-left,
// bottom-right, top-right. While Space is held, a left drag asks the
// surrounding scroll area to pan and the wheel zooms.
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
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }

    int hitTest(const QPoint &widgetPoint);
    // The image as painted: scaled to the zoom, made again only when the
    // image or the zoom changes.
    const QPixmap &shownPicture();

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
    QPixmap m_shown;
    qint64 m_shownImageKey = 0;
    QSize m_shownSize;
};
