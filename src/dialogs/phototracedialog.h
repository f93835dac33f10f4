#pragma once

#include "common/tracing/tracepolygon.h"

#include <QDialog>
#include <QList>
#include <QPolygon>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;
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

    void setImageFile(const QString &path);
    QList<Corvane::Polygon> getPolygons() const;
    // The straightened image of the last Start; removed with the dialog.
    QString correctedImagePath() const { return m_correctedPath; }

    // Where the token for background removal comes from (the application's saved login).
    void setSavedTokenSource(SavedTokenSource source);
    // How long background removal waits for the server (60 s unless set).
    void setRemovalTimeout(int milliseconds);
    // Which tracer traces (Corvane::ImageTrace unless set).
    void setTracerFactory(TracerFactory factory);

public slots:
    void on_buttonStart_clicked();
    QString removeBG(const QString &path);
    void traceImage(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Start and OK wait while a picture is worked on; the window stays usable.
    class WorkScope
    {
    public:
        explicit WorkScope(ImagePerspectiveDialog &dialog)
            : m_dialog(dialog)
        {
            m_dialog.beginWork();
        }
        ~WorkScope() { m_dialog.endWork(); }
        WorkScope(const WorkScope &) = delete;
        WorkScope &operator=(const WorkScope &) = delete;

    private:
        ImagePerspectiveDialog &m_dialog;
    };
    void beginWork();
    void endWork();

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
    void warn(const QString &text);

    std::unique_ptr<Ui::UIPerspective> ui;
    std::unique_ptr<QTemporaryDir> m_workFolder;
    QString m_imagePath;
    QString m_correctedPath;
    QPolygon m_markedQuad;
    QList<Corvane::Polygon> m_polygons;
    int m_mode = ImageContour;
    QSize m_imagePx;
    QSizeF m_imageMm;
    int m_dotsPerMeterX = 0;
    int m_dotsPerMeterY = 0;
    SavedTokenSource m_savedToken;
    int m_removalTimeoutMs = 60000;
    TracerFactory m_tracerFactory;
    int m_workDepth = 0;
};
