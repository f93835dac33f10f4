#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QJsonObject>

#include <memory>

class CSVGDocument;
class DeviceListSource;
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
