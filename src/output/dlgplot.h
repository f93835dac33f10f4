#pragma once

#include "output/plotterfactory.h"

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QJsonObject>
#include <QPointer>

#include <memory>

class AbstractPlotter;
class CSVGDocument;
class DeviceListSource;
class DialogProgress;
class NetworkManager;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QWidget;

// The modal cut dialog: preview with frame marks, cutter model from the
// service's device list matched against the present USB devices and serial
// ports, cutting options, consumption and status line.
class DlgPlot : public QDialog
{
    Q_OBJECT

public:
    // deviceList: where the model list comes from; null asks the service.
    DlgPlot(CSVGDocument *document, const QString &designName, QWidget *parent = nullptr,
            std::unique_ptr<DeviceListSource> deviceList = nullptr);
    ~DlgPlot() override;

    // The dialog's own copy of the design, made from its plot text.
    CSVGDocument *plotDocument() const { return m_plotDocument.get(); }
    QString designName() const { return m_designName; }
    double consumptionArea() const { return m_consumptionArea; }
    // Right end of the content in millimetres (known from construction on).
    double rightEdge() const { return m_rightEdge; }
    double documentHeight() const { return m_documentHeight; }
    // The tool tip shown at the overlap box when segmented cutting is switched on.
    static QString overlapTip(bool inchMode);

    // The job of the last run as handed to the back-end (model edits included).
    QByteArray plotJob() const { return m_job; }
    // The back-end of the last run; null before the first run builds one.
    AbstractPlotter *currentPlotter() const { return m_plotter.get(); }
    // How runs build their back-end; createPlotterForRecord unless a test replaces it.
    void setPlotterFactory(PlotterFactory factory) { m_plotterFactory = std::move(factory); }
    // True from Plot until the run is over, result box included.
    bool isPlotRunning() const { return m_plotRunning; }

signals:
    void start_plot();
    void finish_plot();

public slots:
    void do_refreshSerialList();
    void handle_serialPortChanged(int index);
    void handle_newConsoleText(QString text);
    void handle_newConsoleText(QString text, QColor textColor);
    void handle_computeArea(double area);
    void updatePreview();
    // The plot road: Plot pressed, the converted job, writing it, its result.
    void do_plot();
    void handle_plotData(QByteArray data);
    void on_plot();
    void handle_plotfinished(int iRet);

    // Close, Escape and the window's close: refused while a run is on; while
    // its job is written the progress dialog asks "Abort the job?".
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void readSettings();
    void makePlotDocument();
    void showOverlapTip(bool on);
    void setWindowCutting(bool on);
    void setConsoleText(const QString &text, const QString &style);
    void waitForAreaSum();
    void buildPlotJob(const QString &plotFile);
    // The job by one conversion of the plot file on a worker thread; false
    // when the conversion failed (the operator has been told).
    bool convertWholeFile(const QString &plotFile, const QJsonObject &record);
    // The job strip by strip; false when the run ends here. frameLength
    // becomes the right edge + 1 when there are no frames.
    bool convertStrips(const QJsonObject &record, double &frameLength, double overlap,
                       int firstStrip, int lastStrip, bool endMarks);
    void reportConversionFailure(const QString &reason);

    CSVGDocument *const m_document; // the caller's design, not owned
    std::unique_ptr<CSVGDocument> m_plotDocument;
    const QString m_designName;
    std::shared_ptr<NetworkManager> m_network;
    std::unique_ptr<DeviceListSource> m_deviceList;
    QImage m_preview;
    double m_consumptionArea = 0.0;
    double m_rightEdge = 0.0;
    double m_documentHeight = 0.0;
    bool m_areaTipFilled = false;
    int m_storedEndPosition = 0;
    QByteArray m_job;
    std::unique_ptr<AbstractPlotter> m_plotter;
    QPointer<DialogProgress> m_writingProgress;
    PlotterFactory m_plotterFactory;
    bool m_plotRunning = false;
    QString m_conversionError;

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
};
