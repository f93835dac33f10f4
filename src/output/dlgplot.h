#pragma once

#include "editing/plotcut.h"
#include "output/jobsource.h"
#include "output/plotpreview.h"
#include "output/plotterfactory.h"
#include "platform/backgroundqueue.h"

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QJsonObject>
#include <QPair>
#include <QPointer>
#include <QVector>

#include <climits>
#include <functional>
#include <memory>

class AbstractPlotter;
class CSVGDocument;
class DeviceListSource;
class DialogProgress;
struct HpglDesign;
class NetworkManager;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTemporaryFile;
class QWidget;

// The modal cut dialog: preview with frame marks, cutter model from the
// service's device list matched against the present USB devices and serial
// ports, cutting options, consumption and status line.
//
// The window never waits for the design's size: the dialog freezes the design
// once as it opens, a part at a time between the window's other events, and
// does everything after that (its drawing, the previews painted from that
// drawing, the area, the plot text, the conversion and the model's
// finishing) on a thread of its own, one step after another. Plot
// shows that work in a progress dialog whose Abort ends the run before
// anything reaches the cutter. Nor does closing wait: the dialog's work is
// cancelled, notices soon, and ends on its thread, where what it made and
// the dialog's drawing are freed.
class DlgPlot : public QDialog
{
    Q_OBJECT

public:
    // deviceList: where the model list comes from; null asks the service.
    DlgPlot(CSVGDocument *document, const QString &designName, QWidget *parent = nullptr,
            std::unique_ptr<DeviceListSource> deviceList = nullptr);
    ~DlgPlot() override;

    QString designName() const { return m_designName; }
    double consumptionArea() const { return m_consumptionArea; }
    // Right end of the content in millimetres, known once the drawing is.
    double rightEdge() const { return m_rightEdge; }
    // Whether the dialog's drawing of the design (right edge, preview) is made.
    bool isDrawingReady() const { return m_drawingReady; }
    // Whether the area sum is over.
    bool isAreaSummed() const { return m_areaSummed; }
    double documentHeight() const { return m_documentHeight; }
    // The tool tip shown at the overlap box when segmented cutting is switched on.
    static QString overlapTip(bool inchMode);

    // The job of the last run as handed to the back-end (model edits
    // included), read back whole.
    QByteArray plotJob() const { return m_job ? m_job->readAll() : QByteArray(); }
    // The back-end of the last run; null before the first run builds one.
    AbstractPlotter *currentPlotter() const { return m_plotter.get(); }
    // How runs build their back-end; createPlotterForRecord unless a test replaces it.
    void setPlotterFactory(PlotterFactory factory) { m_plotterFactory = std::move(factory); }
    // True from Plot until the run is over, result box included.
    bool isPlotRunning() const { return m_plotRunning; }

signals:
    void start_plot();
    void finish_plot();
    // The drawing is made: the right edge is known and the preview follows.
    void drawingReady();
    // The preview of the fields as they are shows: a new picture, or the
    // one shown already when the fields give the same picture (sent from
    // the event loop then).
    void previewShown();

public slots:
    void do_refreshSerialList();
    void handle_serialPortChanged(int index);
    void handle_newConsoleText(QString text);
    void handle_newConsoleText(QString text, QColor textColor);
    void handle_computeArea(double area);
    void updatePreview();
    // The plot road: Plot pressed, the converted job, writing it, its result.
    void do_plot();
    void handle_plotData(JobPtr job);
    void on_plot();
    void handle_plotfinished(int iRet);

    // Close, Escape and the window's close: refused while a run is on; while
    // its job is written the progress dialog asks "Abort the job?".
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

public:
    // What the dialog's thread keeps of the design: its cut, made from the
    // design frozen as the dialog opened, with what the cut tells of it.
    // Written by that thread only, read there by later steps and on the GUI
    // thread (canvas, right edge, height) once the drawing is reported ready.
    struct Drawing
    {
        QRectF canvas;
        double rightEdge = 0.0;
        double height = 0.0;
        // The previews are painted and the area summed from it, and every
        // Plot cuts from it.
        std::unique_ptr<PlotCut> cut;
    };
    // What one Plot press works with, from the fields as they were then.
    struct Run
    {
        // The last strip when no range is chosen: every strip there is.
        static constexpr int kAllStrips = INT_MAX - 1;
        // The entry current at Plot, and its record with what the run adds.
        int index = -1;
        QJsonObject record;
        // Frames of the plot text (Plot button): L, O, F, T and the end marks.
        double frameLength = -1.0;
        double overlap = 0.0;
        int firstStrip = 0;
        int lastStrip = kAllStrips;
        bool endMarks = false;
        // Frames of the job (after the question), as the back-end gets them.
        double jobFrameLength = -1.0;
        double jobOverlap = 0.0;
        int jobFirstStrip = 0;
        int jobLastStrip = kAllStrips;
        int endPosition = 0;
        // Made on the dialog's thread, removed when the run is over (or, for
        // an aborted run, when its step has returned).
        std::shared_ptr<QTemporaryFile> plotFile;
        // The outlines of the prepared drawing (whole-file road only).
        std::shared_ptr<HpglDesign> design;
        BackgroundQueue::Ticket step;
        QPointer<DialogProgress> progress;
    };
    // What converting a run's cut gave: the finished job, or why there is
    // none.
    struct Conversion
    {
        // Kept on file when large, read a piece at a time as it is sent.
        JobPtr job;
        // Status lines of the conversion, in order, with their colours.
        QVector<QPair<QString, QColor>> lines;
        // Why the run ends without a job; the operator is told, in a
        // critical box where no strips could be made or some are missing.
        QString failure;
        bool critical = false;
    };
    // The plot text of a run in its file and, for the whole-file road, the
    // outlines of the drawing it was written from.
    struct PlotText
    {
        std::shared_ptr<QTemporaryFile> file;
        std::shared_ptr<HpglDesign> design;
        // Why the file could not be written; empty when it was, or when the
        // road ended for another reason.
        QString writeFailure;
    };

private:
    void buildForm();
    void readSettings();
    void startDrawing();
    // Takes the next part of the design, or once all is taken starts its cut.
    void freezeMore();
    void handleDrawing(bool made);
    void sumArea();
    // The preview picture of the fields as they are, made on the dialog's thread.
    void requestPreview();
    // Runs next now, or once the operator has answered No when the run's
    // progress dialog asks "Abort the job?" (Yes ends the run instead): then
    // from the event loop, after the dialog that asked has handled the click.
    void afterQuestion(std::function<void()> next);
    void showOverlapTip(bool on);
    void setWindowCutting(bool on);
    void setConsoleText(const QString &text, const QString &style);
    // The steps of a run, each after the one before on the dialog's thread.
    void startPlotText();
    void handlePlotText(PlotText result);
    void buildPlotJob();
    void convertWholeFile();
    void convertStrips();
    void handleJob(const QByteArray &job, const QStringList &reasons);
    // The end of either conversion: its lines shown, its failure told, or
    // its job handed to the back-end.
    void handleConversion(const Conversion &result);
    void startDevice();
    // A progress dialog of the run whose Abort ends the run; the step's
    // dialog before it is gone first.
    DialogProgress *runProgress(const QString &title);
    // Closes the run's progress dialog; it goes when the event loop next
    // turns (callers may be in its own signals).
    void closeRunProgress();
    // Closes and deletes it now, so that its window's memory serves the
    // next: never from the dialog's own signals.
    void dropRunProgress();
    void cancelRun();
    void endRun();
    void reportConversionFailure(const QString &reason);

    CSVGDocument *const m_document; // the caller's design, not owned
    const QString m_designName;
    std::shared_ptr<Drawing> m_drawing;
    // The design being frozen, a part at a time; null once it is.
    std::unique_ptr<PlotCut::Freezer> m_freezer;
    bool m_drawingReady = false;
    bool m_areaSummed = false;
    // The design's plot text was refused: the dialog has nothing to show.
    bool m_refused = false;
    bool m_previewWanted = false;
    // The area sum waits for a run that began before the drawing was ready.
    bool m_areaWanted = false;
    // The preview under way, null once it is shown.
    BackgroundQueue::Ticket m_previewTicket;
    std::unique_ptr<Run> m_run;
    std::shared_ptr<NetworkManager> m_network;
    std::unique_ptr<DeviceListSource> m_deviceList;
    // A preview picture shows in the dialog, painted with these options.
    bool m_previewShows = false;
    PlotPreviewOptions m_shownPreview;
    // Requests for a picture so far: a kept picture answers only the last.
    quint64 m_previewRequests = 0;
    double m_consumptionArea = 0.0;
    double m_rightEdge = 0.0;
    double m_documentHeight = 0.0;
    bool m_areaTipFilled = false;
    int m_storedEndPosition = 0;
    JobPtr m_job;
    std::unique_ptr<AbstractPlotter> m_plotter;
    QPointer<DialogProgress> m_writingProgress;
    PlotterFactory m_plotterFactory;
    bool m_plotRunning = false;

    QLabel *m_labelPreview = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QComboBox *m_deviceBox = nullptr;
    QComboBox *m_endBox = nullptr;
    QLabel *m_consumptionLabel = nullptr;
    QGroupBox *m_segmented = nullptr;
    QDoubleSpinBox *m_frameBox = nullptr;
    QDoubleSpinBox *m_overlapBox = nullptr;
    QGroupBox *m_splitCutting = nullptr;
    QSpinBox *m_startBox = nullptr;
    QSpinBox *m_endSegmentBox = nullptr;
    QWidget *m_windowRow = nullptr;
    QCheckBox *m_windowCheck = nullptr;
    QDoubleSpinBox *m_dashBox = nullptr;
    QDoubleSpinBox *m_gapBox = nullptr;
    QLabel *m_areaTip = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_eta = nullptr;
    QPushButton *m_plotButton = nullptr;
    QPushButton *m_closeButton = nullptr;

    // The dialog's thread; it cancels its work when the dialog goes, and
    // frees there what the dialog hands it.
    std::unique_ptr<BackgroundQueue> m_queue;
};
