#pragma once

#include "common/tracing/tracepolygon.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPolygon>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;
template<typename T> class QFutureWatcher;
struct LoadedPicture;
struct SentPicture;
namespace Corvane {
class ImageTrace;
}
namespace Ui {
class UIPerspective;
}

// Straightens the marked area of a photo or bitmap by a perspective
// correction, optionally has an image server remove its background, and
// traces it into outlines in millimetres for the canvas.
//
// The picture is read once, off the GUI thread, while the dialog already
// shows with a progress: a photo of many million pixels takes seconds to
// decode and to search for its marked sheet.
class ImagePerspectiveDialog : public QDialog
{
    Q_OBJECT
public:
    // Mode 0 is the image-contour command, mode 1 the vector-engine command.
    enum ImagePerspectiveMode { ImageContour = 0, VectorEngine = 1 };
    // The login token the image server expects; empty when nobody is logged in.
    using SavedTokenSource = std::function<QString()>;
    // Makes the tracer of one trace; it runs off the GUI thread.
    using TracerFactory = std::function<std::unique_ptr<Corvane::ImageTrace>()>;

    explicit ImagePerspectiveDialog(int mode, QWidget *parent = nullptr);
    ~ImagePerspectiveDialog() override;

    // Starts reading the picture; pictureReady() follows when it is read.
    void setImageFile(const QString &path);
    // Whether the picture of setImageFile has been read (or found unreadable).
    bool isPictureReady() const;
    QList<Corvane::Polygon> getPolygons() const;
    // The straightened image of the last Start; removed with the dialog.
    QString correctedImagePath() const { return m_correctedPath; }

    // Where the token for background removal comes from (the application's saved login).
    void setSavedTokenSource(SavedTokenSource source);
    // How long background removal waits for the server (60 s unless set).
    void setRemovalTimeout(int milliseconds);
    // Which tracer traces (Corvane::ImageTrace unless set).
    void setTracerFactory(TracerFactory factory);

signals:
    void pictureReady();

public slots:
    void on_buttonStart_clicked();
    QString removeBG(const QString &path);
    void traceImage(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Start and OK wait while a picture is worked on, and the progress shows
    // the step; the window stays usable.
    class WorkScope
    {
    public:
        WorkScope(ImagePerspectiveDialog &dialog, const QString &step)
            : m_dialog(dialog)
        {
            m_dialog.beginWork(step);
        }
        ~WorkScope() { m_dialog.endWork(); }
        WorkScope(const WorkScope &) = delete;
        WorkScope &operator=(const WorkScope &) = delete;

    private:
        ImagePerspectiveDialog &m_dialog;
    };
    void beginWork(const QString &step);
    void endWork();

    void applyLoadedPicture();
    void fitZoom();

    void traceImage(const QString &path, const std::optional<SentPicture> &sent);
    void applyAuto(bool on);
    void applyQualityValue(int value);
    void applyOutputSize(double quality);
    void applyPreset(int sliderValue, bool checked);
    void zoomBy(double factor);
    void restoreQuad();
    void followScroll(int dx, int dy);
    void showPreview(const QImage &preview);
    void warnOutOfMemory(qint64 widthPx, qint64 heightPx);
    void warnPictureTooLarge(const QSize &size);
    void warn(const QString &text);

    std::unique_ptr<Ui::UIPerspective> ui;
    std::unique_ptr<QTemporaryDir> m_workFolder;
    std::unique_ptr<QFutureWatcher<LoadedPicture>> m_loading;
    QString m_imagePath;
    // The picture as read, upright; null until it is read.
    QImage m_picture;
    bool m_pictureTransparent = false;
    // Since the operator closed the dialog: what is still at work ends
    // without a word.
    bool m_closed = false;
    bool m_loadPending = false;
    // Shown before the picture was read: Start and the fit follow the reading.
    bool m_startWhenReady = false;
    bool m_fitWhenReady = false;
    // The zoom the last fit chose: while the picture still has it, it follows
    // the area's size (the progress row coming and going, the window resized).
    double m_fittedZoom = 0.0;
    QString m_correctedPath;
    QPolygon m_markedQuad;
    QList<Corvane::Polygon> m_polygons;
    int m_mode = ImageContour;
    QSize m_imagePx;
    // The size of a picture that was too large for the memory.
    QSize m_unreadSize;
    QSizeF m_imageMm;
    int m_dotsPerMeterX = 0;
    int m_dotsPerMeterY = 0;
    SavedTokenSource m_savedToken;
    int m_removalTimeoutMs = 60000;
    TracerFactory m_tracerFactory;
    int m_workDepth = 0;
    QStringList m_steps;
};
