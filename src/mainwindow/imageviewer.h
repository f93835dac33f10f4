#pragma once

#include <QByteArrayList>
#include <QGraphicsView>

class QGraphicsOpacityEffect;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QLabel;
class QPushButton;

// The picture browser of the "Model Album" window: one reference picture at a
// time at its natural size on a dark background, a counter, previous and next
// buttons that fade in near the left and right edges, arrow keys and wheel zoom.
class ImageViewer : public QGraphicsView
{
    Q_OBJECT

public:
    explicit ImageViewer(QWidget *parent = nullptr);

    // Replaces the pictures and shows the one at index. Each entry is an
    // encoded picture file; an empty one stands for a picture not available.
    void setImagePathsAt(const QByteArrayList &pictures, int index);

    int currentIndex() const { return m_index; }
    int pictureCount() const { return m_pictures.size(); }
    QLabel *counter() const { return m_counter; }
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    // The pixmap on show; none before the first picture.
    QGraphicsPixmapItem *pixmapItem() const { return m_item; }

    static constexpr double ZoomIn = 1.15;
    static constexpr double ZoomOut = 0.8695652173913044; // 1 / 1.15

public slots:
    // An empty list is ignored; otherwise shows the first picture.
    void setImagePaths(const QByteArrayList &pictures);
    void showNext();
    void showPrevious();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void showCurrent();
    void fitNatural();
    void placeControls();
    void fade(QGraphicsOpacityEffect *effect, bool in);

    QGraphicsScene *m_scene;
    QGraphicsPixmapItem *m_item = nullptr; // owned by the scene
    QByteArrayList m_pictures;
    int m_index = 0;
    QLabel *m_counter;
    QPushButton *m_previous;
    QPushButton *m_next;
    QGraphicsOpacityEffect *m_previousEffect;
    QGraphicsOpacityEffect *m_nextEffect;
};
