#pragma once

#include "canvas/svgscene.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QTransform>
#include <QVector>

#include <memory>
#include <vector>

// A canvas's own picture of the pieces, kept in viewport pixels.
//
// Drawing every piece of a large design takes far longer than a frame, so
// the picture is drawn a slice at a time: each paint draws pieces for a
// short while and shows the last complete picture meanwhile, scaled to the
// new zoom when the zoom changed (or, before there was any, what is drawn
// so far). The rest follows by itself, slice after slice between paints,
// while the event loop keeps taking input. Only changed areas are drawn
// again; a scroll moves the picture and draws the strip it uncovers. The
// complete pictures of the last few zooms are kept while no piece changes,
// so that zooming back shows them at once.
//
// While the selection is dragged, its pieces float: they are shown as they
// were drawn, moved along with the pointer, and the picture of the other
// pieces stays; the pieces themselves move only when the drag ends, and
// then they are drawn in place.
class CSVGPieceLayer : public QObject
{
    Q_OBJECT

public:
    explicit CSVGPieceLayer(CSVGScene *scene);
    ~CSVGPieceLayer() override;

    // The pieces in the scene rectangle look different now.
    void invalidate(const QRectF &sceneRect);
    // Everything is drawn again (the old picture stays shown meanwhile).
    void invalidateAll();

    // Brings the picture a slice nearer to the view (sceneToDevice, size,
    // antialiasing) and draws it on the painter in viewport pixels. The
    // picture has the device pixel ratio of the painter's device: on a
    // screen of 192 dpi it holds twice as many pixels each way.
    void paint(QPainter &painter, const QTransform &sceneToDevice, const QSize &size, bool smooth);
    // Draws a slice between two paints for the view as last painted
    // (sceneToDevice, size); false, drawing nothing, when the view changed
    // since (the next paint takes that in) or nothing is left to draw.
    bool continueDrawing(const QTransform &sceneToDevice, const QSize &size);
    // Whether a further paint would draw more: the picture is not complete.
    bool isDrawingPending() const;
    // The viewport area where a paint would now show something else than
    // the last paint did: where a picture was completed, or the picture
    // under way when it is the one shown. Empty while the drawing goes on
    // behind the last complete picture.
    QRect unshownArea() const { return m_unshown; }
    // Whether the last paint drew for this view (sceneToDevice, size): a
    // zoom or a scroll since then is only taken in by the next paint.
    bool isDrawnFor(const QTransform &sceneToDevice, const QSize &size) const
    {
        return m_started && m_transform == sceneToDevice && m_size == size;
    }
    // Frees the pictures (a canvas that is not shown); the next paint draws
    // everything again.
    void release();

    // --- Dragged selection ----------------------------------------------------
    bool isFloating() const { return m_floatActive; }
    // The selected pieces float from now on, shown shift (scene units) away
    // from where their elements stand.
    void beginFloat(const QPointF &shift);
    // How far from where their elements stand the floating pieces show.
    void moveFloat(const QPointF &shift);
    // The pieces land: they are drawn in place, and shown floating until then.
    void endFloat();

    // The longest a paint spends drawing pieces before it shows what it
    // has; at least one piece is drawn per paint.
    static constexpr int DefaultSliceMilliseconds = 25;
    void setSliceMilliseconds(int milliseconds) { m_sliceMilliseconds = milliseconds; }

signals:
    // A paint left pieces undrawn: the canvas should paint again soon.
    void drawingContinues();

private:
    struct Job;

    void reconcile(const QTransform &transform, const QSize &size, bool smooth, qreal pixelRatio);
    void startFullJob(const QTransform &transform, const QSize &size, bool smooth);
    // Whether the shown picture holds every piece as it is, for the view.
    bool isComplete() const;
    // Keeps the shown picture for its zoom; recall() makes a kept picture
    // of the transform's zoom the shown one, true when there was one.
    void rememberShown();
    bool recall(const QTransform &transform);
    void forgetRemembered();
    void startPartialJob();
    void takeInvalidations();
    void scrollBy(const QPoint &shift);
    void runSlice();
    void finishJob();
    void show(QPainter &painter, const QTransform &transform) const;
    QRect viewportRect() const { return QRect(QPoint(0, 0), m_size); }
    QImage blankImage() const;
    QRectF sceneAreaOf(const QRect &deviceArea) const;

    CSVGScene *m_scene;
    int m_sliceMilliseconds = DefaultSliceMilliseconds;
    QSize m_size;
    QTransform m_transform;
    bool m_smooth = false;
    bool m_started = false;
    // Device pixels per viewport pixel of the pictures.
    qreal m_pixelRatio = 1.0;

    // The last complete picture and the transform it was drawn with.
    QImage m_shown;
    QTransform m_shownTransform;
    bool m_shownValid = false;
    // Drawn for m_shownTransform, not scaled from another zoom.
    bool m_shownExact = false;
    // Complete pictures of earlier zooms, oldest first; any change of a
    // piece forgets them.
    struct Remembered
    {
        QImage image;
        QTransform transform;
    };
    std::vector<Remembered> m_remembered;
    // Areas (viewport pixels under m_transform) to draw again.
    QRegion m_dirty;
    // Scene areas marked since the last paint.
    QVector<QRectF> m_marked;
    std::unique_ptr<Job> m_job;
    // See unshownArea().
    QRect m_unshown;
    // A job was started over for changes since the last complete picture.
    bool m_jobRestarted = false;

    QVector<QPointer<CSVGGraphicsItem>> m_floatItems;
    bool m_floatActive = false;
    bool m_floatLingers = false;
    // The floating pieces drawn where their elements stood, and how far
    // they show from there (scene units).
    QImage m_float;
    QTransform m_floatTransform;
    QPointF m_floatShift;
};
