#pragma once

#include "document/svgdocument.h"

#include <QGraphicsView>
#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <memory>

class CanvasHost;
class CSVGRulerItem;
class CSVGScene;
class QGraphicsPathItem;
class SelectRubberBand;
class SVGCurveItem;
class SVGPathItem;

// The canvas of one document tab: shows its document through one CSVGScene,
// keeps the zoom against the screen's real size, and adds its own aids
// (measuring lines, outline template) to the scene. It reaches the main
// window only through its CanvasHost.
class CSVGView : public QGraphicsView
{
    Q_OBJECT

public:
    // host must outlive the view. The view has no Qt parent; a tab widget adopts it.
    explicit CSVGView(CanvasHost *host);
    ~CSVGView() override;

    CanvasHost *host() const { return m_host; }
    CSVGDocument &document() { return m_document; }
    const CSVGDocument &document() const { return m_document; }
    CSVGScene *svgScene() const { return m_scene.get(); }

    // Path of the ".svg" file shown; empty for new and restored documents.
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    // "New File" plus a number, the autosave name of a restored document, or empty.
    QString documentName() const { return m_documentName; }
    void setDocumentName(const QString &name) { m_documentName = name; }

    // --- Zoom ---------------------------------------------------------------
    // 1.0 shows a design millimetre as a millimetre on the screen.
    double zoomFactor() const;
    // Zooms about a viewport point, which keeps the scene point under it.
    // The zoom stays within [0.001, "ZoomLimit"]; a request beyond a bound
    // lands on it.
    void zoomBy(double fx, double fy, const QPoint &at);
    // Zooms within the same bounds and centres on the page.
    void zoomCentered(double fx, double fy);
    // Fits the content (else the page) with a 2 % margin; actual size when
    // there is neither.
    void zoomToFit();

    // --- Loading ------------------------------------------------------------
    void openFile(const QString &path);
    // Adds SVG data to the document (loads it when the document is empty).
    void loadData(const QByteArray &data);
    // Loads filePath again after asking whether unsaved changes may go.
    void reloadFile();
    void setCanvasRect(const QRectF &rect);

    // True when something is selected; otherwise warns when asked and returns false.
    bool checkSelection(bool warn);

    // --- Overlay aids -------------------------------------------------------
    SelectRubberBand *rubberBand() const { return m_rubberBand; }
    // Finished measuring lines, kept until cancelRuler().
    const QList<CSVGRulerItem *> &rulers() const { return m_rulers; }
    // A finished measuring line in the scene.
    CSVGRulerItem *addRuler(const QLineF &line);
    // Deletes every finished measuring line.
    void cancelRuler();
    bool isTemplateShown() const { return m_templateShown; }

    // --- Position pick ------------------------------------------------------
    // Set by the text dialog's "Get Position": the next left press on the
    // canvas hands its scene point to that dialog instead of the tool.
    bool isPickingPosition() const { return m_pickingPosition; }
    void setPickingPosition(bool picking) { m_pickingPosition = picking; }
    const QList<QGraphicsPathItem *> &templateItems() const { return m_templateItems; }

    // --- Model album ----------------------------------------------------------
    // Kept for the main window: whether the reference pictures are shown beside
    // this design, and the picture URLs that belong to it.
    bool isModelAlbumShown() const { return m_modelAlbumShown; }
    void setModelAlbumShown(bool shown) { m_modelAlbumShown = shown; }
    QJsonArray modelAlbumImages() const { return m_modelAlbumImages; }
    void setModelAlbumImages(const QJsonArray &images) { m_modelAlbumImages = images; }

public slots:
    // Refreshes what derives from the document after a change: queues the
    // overlap check when the content changed and updates the size fields.
    // Hides QWidget::repaint on purpose: the scene redraws by itself.
    void repaint();
    // Shows or hides the outline template of the selected pieces.
    void createTemplate();
    // Turns the template into a cosmetic outline behind the pieces.
    void updateTemplate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Zoom factors after the bounds; false when nothing may be scaled.
    bool clampZoom(double &fx, double &fy) const;
    void showActualSize();

    CanvasHost *m_host;
    SelectRubberBand *m_rubberBand = nullptr;
    QList<CSVGRulerItem *> m_rulers;
    CSVGRulerItem *m_currentRuler = nullptr;
    bool m_templateShown = false;
    bool m_pickingPosition = false;
    QList<QGraphicsPathItem *> m_templateItems;
    QTimer m_templateTimer;
    SVGCurveItem *m_curveItem = nullptr;
    SVGPathItem *m_penItem = nullptr;
    QString m_filePath;
    QString m_documentName;
    bool m_modelAlbumShown = false;
    QJsonArray m_modelAlbumImages;
    CSVGDocument m_document;
    // Declared after the document so that it goes first: its items find
    // their elements through the document until the end.
    std::unique_ptr<CSVGScene> m_scene;
};
