/*
 * Drives the plot dialog: it builds the form, fills the cutter list from the device service and
 * the connected hardware, and prepares the design for cutting while the window stays live. The
 * design is frozen in short parts on the window's thread, then cut on the queue's thread into a
 * shared Drawing, from which the preview and the consumption area are made. Work on the queue
 * holds its own share of that Drawing and hands results back to the dialog, which alone touches
 * the widgets. The flags for a ready drawing, a running plot and a refused design decide whether a
 * request is served now, kept for later or dropped.
 */
#include "output/dlgplot.h"

#include "document/svgdocument.h"
#include "editing/plotcut.h"
#include "model/svgconfig.h"
#include "model/svgelement.h"
#include "output/abstractplotter.h"
#include "output/consumptionarea.h"
#include "output/devicediscovery.h"
#include "output/devicelistsource.h"
#include "output/plotpreview.h"
#include "services/networkmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

namespace {

constexpr double kMmPerInch = 25.4;
// The longest the window is held by one part of the design's freeze.
constexpr int kFreezePartMs = 15;

// Six significant digits, not six decimals: 0.05118110236220473 becomes 0.0511811, and 1234567
// becomes 1.23457e+06.
QString sixDigits(double value)
{
    return QString::number(value, 'g', 6);
}

// The settings hold lengths in millimetres whatever the unit; in inch mode they are divided by
// kMmPerInch on the way into a field and multiplied back on the way out.
bool inchMode()
{
    return CSVGConfig::unit() == 1;
}

QLabel *redLabel(const QString &name, const QString &text, int points, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: red;"));
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(points);
    label->setFont(font);
    return label;
}

// The text after the first key ("PID_") up to the next "&" or the end.
QString idAfter(const QString &line, const QString &key)
{
    // With the key "PID_" the text "USB\VID_1A86&PID_7523&REV_01" gives "7523". The search
    // respects case, so the caller passes a line already in upper case. A missing key gives an
    // empty string.
    const int at = line.indexOf(key);
    if (at < 0)
        return QString();
    const int from = at + key.size();
    const int end = line.indexOf(QLatin1Char('&'), from);
    return end < 0 ? line.mid(from) : line.mid(from, end - from);
}

} // namespace

DlgPlot::DlgPlot(CSVGDocument *document, const QString &designName, QWidget *parent,
                 std::unique_ptr<DeviceListSource> deviceList)
    : QDialog(parent)
    , m_document(document)
    , m_designName(designName)
    , m_deviceList(std::move(deviceList))
    , m_plotterFactory(createPlotterForRecord)
    , m_queue(std::make_unique<BackgroundQueue>())
{
    // Comes first: everything below, readSettings() included, works on the widgets made here.
    buildForm();
    // Made before the default device source, which is given a plain pointer to it.
    m_network = std::make_shared<NetworkManager>(this);
    if (!m_deviceList)
        m_deviceList = std::make_unique<ServiceDeviceListSource>(m_network.get());

    m_windowRow->setVisible(CSVGConfig::userInfo(QStringLiteral("auth_window")).toInt() != 0);
    // Connected before readSettings(), so a stored "segmented" of true runs showOverlapTip() as
    // well.
    connect(m_segmented, &QGroupBox::toggled, this, &DlgPlot::showOverlapTip);
    readSettings();
    // activated() fires for the operator's choice only, not for setCurrentIndex();
    // do_refreshSerialList() therefore sets the Plot button's state itself.
    connect(m_deviceBox, QOverload<int>::of(&QComboBox::activated), this,
            &DlgPlot::handle_serialPortChanged);
    do_refreshSerialList();

    // Stored in millimetres: 500 shows as 19.69 in inch mode. A stored value of zero or below is
    // passed over and the box keeps the value it has.
    const double frame = QSettings().value(QStringLiteral("serial/frame"), 500.0).toDouble();
    if (inchMode())
        m_frameBox->setSuffix(QStringLiteral("in"));
    if (frame > 0)
        m_frameBox->setValue(inchMode() ? frame / kMmPerInch : frame);

    m_endBox->addItem(tr("End Directly"), -1);
    m_endBox->addItem(tr("Forward 1cm"), 400);
    m_endBox->addItem(tr("Automatically Cut-off"), 0);
    // Possible only now that the items exist, which is why readSettings() keeps the index in a
    // member instead of setting it.
    m_endBox->setCurrentIndex(m_storedEndPosition);

    startDrawing();

    connect(m_plotButton, &QPushButton::clicked, this, &DlgPlot::do_plot);
    connect(this, &DlgPlot::start_plot, this, &DlgPlot::on_plot);
    m_frameBox->setMinimum(1);
    // These connections come after the fields have their first values, so filling the form does
    // not run updatePreview() once per field.
    connect(m_segmented, &QGroupBox::toggled, this, &DlgPlot::updatePreview);
    connect(m_frameBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &DlgPlot::updatePreview);
    connect(m_endBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DlgPlot::updatePreview);
}

DlgPlot::~DlgPlot()
{
    // Nothing waits for the dialog's thread: its work is cancelled and ends
    // there, and the drawing, the run's files and outlines and the job are
    // freed there too (a large design's would hold the window for seconds).
    // The back-end goes first, here: it is an object of this thread, and its
    // copy of the job would otherwise be the last one.
    m_plotter.reset();
    // Cancelled before the release, so that a cut still being prepared sees isCancelled() and its
    // result is not kept.
    m_queue->cancelAll();
    // The members are moved, not copied: the dialog gives up its shares, and the last one is then
    // dropped on the queue's thread.
    m_queue->release(std::make_tuple(std::move(m_drawing), std::move(m_run), std::move(m_job),
                                     std::move(m_freezer)));
}

// Builds the widgets and the layout, with no settings and no device list yet. The members set here
// are used without a null check by the other methods, so a widget taken out of the form must be
// taken out there too.
void DlgPlot::buildForm()
{
    setObjectName(QStringLiteral("UICut"));
    resize(1170, 658);
    setWindowTitle(tr("Plot"));
    auto *top = new QVBoxLayout(this);

    auto *heading = new QLabel(
        tr("You will cut the following drawings, please verify the drawing information"), this);
    heading->setObjectName(QStringLiteral("label"));
    top->addWidget(heading);

    auto *middle = new QHBoxLayout;
    top->addLayout(middle, 1);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    // Made without a parent: setWidget() below hands it to the scroll area, which deletes it.
    m_labelPreview = new QLabel;
    m_labelPreview->setObjectName(QStringLiteral("label_preview"));
    m_labelPreview->setStyleSheet(QStringLiteral("background-color: white;"));
    m_labelPreview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scrollArea->setWidget(m_labelPreview);
    // The label fills the viewport even when its picture is smaller, so the white background
    // covers the whole area.
    m_scrollArea->setWidgetResizable(true);
    middle->addWidget(m_scrollArea, 1);

    auto *side = new QVBoxLayout;
    middle->addLayout(side);
    // One captioned line of the side column. The name goes to the caption's label; the field has
    // its own.
    auto addRow = [this, side](const QString &name, const QString &caption, QWidget *field) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(caption, this);
        label->setObjectName(name);
        row->addWidget(label);
        row->addWidget(field);
        side->addLayout(row);
    };

    m_deviceBox = new QComboBox(this);
    m_deviceBox->setObjectName(QStringLiteral("comboBox_serialPort"));
    m_deviceBox->setMinimumWidth(220);
    addRow(QStringLiteral("label_4"), tr("Cutter Selection"), m_deviceBox);
    m_endBox = new QComboBox(this);
    m_endBox->setObjectName(QStringLiteral("comboBox_2"));
    addRow(QStringLiteral("label_5"), tr("End Position"), m_endBox);
    m_consumptionLabel = new QLabel(QStringLiteral("..."), this);
    m_consumptionLabel->setObjectName(QStringLiteral("labelConsumptionArea"));
    addRow(QStringLiteral("label_2"), tr("Consumption Area(㎡)"), m_consumptionLabel);

    QLabel *note = redLabel(QStringLiteral("label_9"),
                            tr("NOTE: Different machines correspond to different models, please "
                               "do not choose wrong! If you don't understand, please contact "
                               "customer service!"),
                            10, this);
    note->setWordWrap(true);
    side->addWidget(note);

    m_segmented = new QGroupBox(tr("Segmented Cutting"), this);
    m_segmented->setObjectName(QStringLiteral("gb_segmented"));
    m_segmented->setCheckable(true);
    m_segmented->setChecked(false);
    auto *segmentedLayout = new QVBoxLayout(m_segmented);
    // As addRow, but the caption belongs to the group, so it is greyed out with the group's other
    // children when the group is unchecked.
    auto addGroupRow = [](QWidget *group, QVBoxLayout *layout, const QString &name,
                          const QString &caption, QWidget *field) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(caption, group);
        label->setObjectName(name);
        row->addWidget(label);
        row->addWidget(field);
        layout->addLayout(row);
    };
    m_frameBox = new QDoubleSpinBox(m_segmented);
    m_frameBox->setObjectName(QStringLiteral("doubleSpinBox_frame"));
    m_frameBox->setRange(1, 999999.99);
    m_frameBox->setDecimals(2);
    addGroupRow(m_segmented, segmentedLayout, QStringLiteral("label_8"), tr("Frame Length:"),
                m_frameBox);
    m_overlapBox = new QDoubleSpinBox(m_segmented);
    m_overlapBox->setObjectName(QStringLiteral("doubleSpinBox_overlap"));
    // The box serves inches too, where two decimals are too coarse: 1.3 mm is 0.051 in, and would
    // show as 0.05. Set before the range and the value, because the box rounds both to its
    // decimals.
    m_overlapBox->setDecimals(3);
    m_overlapBox->setRange(0, 10);
    m_overlapBox->setValue(2.5);
    m_overlapBox->setSuffix(QStringLiteral("mm"));
    addGroupRow(m_segmented, segmentedLayout, QStringLiteral("label_7"), tr("Overlap:"),
                m_overlapBox);

    // A child of the segmented group, so it can be used only while segmented cutting is on.
    m_splitCutting = new QGroupBox(tr("Split Cutting"), m_segmented);
    m_splitCutting->setObjectName(QStringLiteral("gb_split_cutting"));
    m_splitCutting->setCheckable(true);
    m_splitCutting->setChecked(false);
    auto *splitLayout = new QVBoxLayout(m_splitCutting);
    m_startBox = new QSpinBox(m_splitCutting);
    m_startBox->setObjectName(QStringLiteral("start_segmentation"));
    m_startBox->setRange(0, 9999);
    addGroupRow(m_splitCutting, splitLayout, QStringLiteral("start_segmentation_label"),
                tr("Start Segmentation"), m_startBox);
    m_endSegmentBox = new QSpinBox(m_splitCutting);
    m_endSegmentBox->setObjectName(QStringLiteral("end_segmentation"));
    m_endSegmentBox->setRange(0, 9999);
    addGroupRow(m_splitCutting, splitLayout, QStringLiteral("end_segmentation_label"),
                tr("End Segmentation"), m_endSegmentBox);
    segmentedLayout->addWidget(m_splitCutting);
    side->addWidget(m_segmented);

    m_windowRow = new QWidget(this);
    m_windowRow->setObjectName(QStringLiteral("widgetWindow"));
    auto *windowLayout = new QHBoxLayout(m_windowRow);
    m_windowCheck = new QCheckBox(tr("Window Membrane Cutting"), m_windowRow);
    m_windowCheck->setObjectName(QStringLiteral("checkWindow"));
    windowLayout->addWidget(m_windowCheck);
    auto *dashLabel = new QLabel(tr("Dash Length:"), m_windowRow);
    dashLabel->setObjectName(QStringLiteral("label_11"));
    windowLayout->addWidget(dashLabel);
    m_dashBox = new QDoubleSpinBox(m_windowRow);
    m_dashBox->setObjectName(QStringLiteral("doubleSpinBox_dash"));
    m_dashBox->setRange(0, 99.99);
    m_dashBox->setDecimals(2);
    windowLayout->addWidget(m_dashBox);
    auto *gapLabel = new QLabel(tr("Gap Length:"), m_windowRow);
    gapLabel->setObjectName(QStringLiteral("label_12"));
    windowLayout->addWidget(gapLabel);
    m_gapBox = new QDoubleSpinBox(m_windowRow);
    m_gapBox->setObjectName(QStringLiteral("doubleSpinBox_gap"));
    m_gapBox->setDecimals(2);
    m_gapBox->setRange(0.01, 0.3);
    m_gapBox->setSingleStep(0.1);
    m_gapBox->setValue(0.2);
    m_gapBox->setSuffix(QStringLiteral("mm"));
    windowLayout->addWidget(m_gapBox);
    side->addWidget(m_windowRow);
    connect(m_windowCheck, &QCheckBox::toggled, this, &DlgPlot::setWindowCutting);

    // The text keeps its %1 until handle_computeArea() puts the percentage there.
    m_areaTip = redLabel(QStringLiteral("labelAreaPercentage"),
                         tr("Tips:Cut Area as A Percentage Of Canvas %1%"), 12, this);
    side->addWidget(m_areaTip);
    side->addStretch(1);

    auto *statusRow = new QHBoxLayout;
    // Empty until the road has something to say.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("label_status"));
    m_status->setContentsMargins(20, 0, 20, 0);
    statusRow->addWidget(m_status, 1);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("frame"));
    line->setFrameShape(QFrame::VLine);
    statusRow->addWidget(line);
    m_eta = new QLabel(tr("ETA: NA"), this);
    m_eta->setObjectName(QStringLiteral("label_eta"));
    m_eta->setContentsMargins(20, 0, 20, 0);
    statusRow->addWidget(m_eta);
    top->addLayout(statusRow);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(redLabel(QStringLiteral("label_10"),
                                tr("Warning: If something's not working right, don't keep "
                                   "clicking—just contact support!"),
                                10, this),
                       1);
    m_plotButton = new QPushButton(tr("Plot"), this);
    m_plotButton->setObjectName(QStringLiteral("okButton"));
    // A dialog's push buttons are auto-default otherwise, and Enter in one of the number fields
    // could press Plot.
    m_plotButton->setAutoDefault(false);
    buttons->addWidget(m_plotButton);
    m_closeButton = new QPushButton(tr("Close"), this);
    m_closeButton->setObjectName(QStringLiteral("cancelButton"));
    m_closeButton->setAutoDefault(false);
    buttons->addWidget(m_closeButton);
    top->addLayout(buttons);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Runs after buildForm(), because each box limits a stored value to the range and decimals given
// there.
void DlgPlot::readSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("cutting"));
    m_segmented->setChecked(settings.value(QStringLiteral("segmented"), false).toBool());
    // The configured PlotOverlap stands in until the operator's own overlap has been stored.
    // Either one is in millimetres.
    const double overlap
        = settings
              .value(QStringLiteral("overlap"), CSVGConfig::value(QStringLiteral("PlotOverlap")))
              .toDouble();
    if (inchMode()) {
        m_overlapBox->setSuffix(QStringLiteral("in"));
        // For example 2.54 mm shows as 0.1 in.
        m_overlapBox->setValue(overlap / kMmPerInch);
    } else {
        m_overlapBox->setValue(overlap);
    }
    m_gapBox->setValue(settings.value(QStringLiteral("window_gap"), 0.2).toDouble());
    // Whole millimetres only: a stored fraction is dropped.
    m_dashBox->setValue(std::trunc(settings.value(QStringLiteral("window_dash"), 20).toDouble()));
    m_storedEndPosition = settings.value(QStringLiteral("end_position"), 0).toInt();
    settings.endGroup();
}

// Begins the chain startDrawing(), freezeMore(), handleDrawing(). Without a document no Drawing is
// made, and requestPreview() then returns at once.
void DlgPlot::startDrawing()
{
    if (!m_document)
        return;
    m_drawing = std::make_shared<Drawing>();
    // Read here, on the window's thread, so that the work on the queue needs nothing from the
    // document itself.
    m_drawing->canvas = m_document->canvasRect();
    m_labelPreview->setText(tr("Preparing the drawing..."));
    // The only work on the window's thread: the design belongs to it (the
    // canvas behind the dialog still paints it) and is frozen here, to be
    // cut on the dialog's thread. It is taken a part at a time, each a
    // moment long, between the window's other events.
    m_freezer = std::make_unique<PlotCut::Freezer>(*m_document);
    // A zero timer returns to the event loop first, so the dialog can show and paint "Preparing
    // the drawing..." before the freeze begins.
    QTimer::singleShot(0, this, &DlgPlot::freezeMore);
}

// Takes one part of the freeze and posts itself again until step() reports the end; input and
// painting get their turn between two parts.
void DlgPlot::freezeMore()
{
    if (!m_freezer->step(kFreezePartMs)) {
        QTimer::singleShot(0, this, &DlgPlot::freezeMore);
        return;
    }
    // From here on the design is represented by this source, so the freezer can go and later work
    // does not read the live document.
    const std::shared_ptr<PlotCut::Source> source = m_freezer->take();
    m_freezer.reset();
    // Nothing to cut without a root.
    if (!source) {
        handleDrawing(false);
        return;
    }
    const std::shared_ptr<Drawing> drawing = m_drawing;
    // The first function runs on the queue and captures the two shared pointers but not the
    // dialog, so it may outlive the window. The second gets its result and may touch the widgets.
    m_queue->post<bool>(
        [drawing, source](BackgroundQueue::Control &control) {
            std::unique_ptr<PlotCut> cut = PlotCut::prepare(*source, drawing->canvas);
            // Cut short, it is incomplete: never kept.
            if (!cut || control.isCancelled())
                return false;
            // Known before the area sum: the plot road needs it.
            drawing->rightEdge = cut->rightEdge();
            drawing->height = cut->height();
            // Moved in after the edge and height are read from it. Users of the Drawing test this
            // pointer, so it stays null when the preparation fails or is cut short.
            drawing->cut = std::move(cut);
            return true;
        },
        [this](bool made) { handleDrawing(made); });
    // A Plot pressed while the design was frozen follows its drawing.
    if (m_plotRunning && m_run)
        startPlotText();
}

// The end of the preparation, good or bad. Failure marks the design as refused, which stops later
// preview requests, and closes the dialog; success starts the picture and then the area.
void DlgPlot::handleDrawing(bool made)
{
    if (!made) {
        m_refused = true;
        m_labelPreview->clear();
        // A Plot pressed early waits for this drawing: the refusal (already
        // said) ends it, so closing asks no "Abort the job?" of a job that
        // can no longer be made.
        if (m_plotRunning)
            endRun();
        reject();
        return;
    }
    // Must be set before requestPreview() is called below, which would otherwise only note the
    // wish again.
    m_drawingReady = true;
    m_rightEdge = m_drawing->rightEdge;
    emit drawingReady();
    // The picture first: the area takes longer and only fills a label.
    if (m_previewWanted)
        requestPreview();
    // A run that began before the drawing was ready goes first.
    if (m_plotRunning)
        m_areaWanted = true;
    else
        sumArea();
}

// Sums the cut area on the queue, as it can take long for a large design. Clearing the wish first
// keeps the same sum from being asked for twice.
void DlgPlot::sumArea()
{
    m_areaWanted = false;
    const std::shared_ptr<Drawing> drawing = m_drawing;
    m_queue->post<double>(
        [drawing](BackgroundQueue::Control &) {
            if (!drawing->cut)
                return 0.0;
            // An area that cannot be summed counts as 0, so the labels are still filled and the
            // preview still follows.
            return ConsumptionArea::sum(*drawing->cut).value_or(0.0);
        },
        [this](double area) {
            m_areaSummed = true;
            handle_computeArea(area);
        });
}

// Lists the cutters that are both known to the service and connected now. Each entry carries its
// whole record as item data, completed with what was found on this machine. Plot stays disabled
// unless the cutter used last is among them; after an error the list stays empty.
void DlgPlot::do_refreshSerialList()
{
    m_plotButton->setEnabled(false);
    m_deviceBox->clear();

    const QJsonObject reply = m_deviceList->fetch();
    // The records lie two levels down, as in {"data": {"data": [...]}}. Any other shape is
    // reported as an unexpected reply.
    const QJsonValue outer = reply.value(QStringLiteral("data"));
    const QJsonValue records = outer.toObject().value(QStringLiteral("data"));
    if (reply.contains(QStringLiteral("error")) || !outer.isObject() || !records.isArray()) {
        // Taken through a variant because the error may be a number: 404 then reads "404", where
        // toString() on the JSON value would give nothing.
        const QString reason = reply.contains(QStringLiteral("error"))
            ? reply.value(QStringLiteral("error")).toVariant().toString()
            : tr("unexpected reply");
        handle_newConsoleText(tr("Could not get the device list: %1").arg(reason), Qt::red);
        return;
    }

    const QList<QPair<QString, QStringList>> connected = listConnectedHardwareIds();
    QStringList described;
    for (const auto &device : connected)
        described << device.first + QLatin1String(": ") + device.second.join(QLatin1String(", "));
    qDebug().noquote() << "Connected Devices: " << described.join(QLatin1String("; "));

    QList<QJsonObject> sorted;
    // An entry that is not an object becomes an empty one, and is dropped below for its empty
    // "pidvidcon".
    for (const QJsonValue &value : records.toArray())
        sorted << value.toObject();
    // Stable, so records with the same letter keep the order the service gave them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonObject &a, const QJsonObject &b) {
        // QString's operator< compares UTF-16 code units, with case.
        return a.value(QStringLiteral("firstletter")).toString()
            < b.value(QStringLiteral("firstletter")).toString();
    });

    // Without the setting this holds one empty string, which matches no record because an id
    // always has at least one digit.
    const QStringList extra
        = CSVGConfig::value(QStringLiteral("ExtraPlotter")).toString().split(QLatin1Char(';'));
    // A copy on purpose: the ids and flags found below are added to it before it goes into the
    // box.
    for (QJsonObject record : qAsConst(sorted)) {
        const QString name = record.value(QStringLiteral("name")).toString();
        const QString pidvidcon = record.value(QStringLiteral("pidvidcon")).toString();
        const int type = record.value(QStringLiteral("type")).toInt();
        const QString id = QString::number(record.value(QStringLiteral("id")).toInt());
        if (pidvidcon.isEmpty())
            continue;
        // "vid_1a86,pid_7523;vid_0403,pid_6001" gives two pairs in upper case. A part without
        // exactly two fields is left out. Both halves are only searched for in the hardware line,
        // so their order does not matter.
        QList<QPair<QString, QString>> pairs;
        for (const QString &part : pidvidcon.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList fields = part.split(QLatin1Char(','));
            if (fields.size() == 2)
                pairs.append({ fields.at(0).toUpper(), fields.at(1).toUpper() });
        }

        // Type 10000 is looked up among the serial ports; the other types are matched against the
        // hardware ids.
        if (type != 10000) {
            // A record named in ExtraPlotter accepts any hardware id line, but it still needs at
            // least one valid pair, since the test sits inside the loop over them.
            const bool isExtra = extra.contains(id);
            bool found = false;
            for (const auto &device : connected) {
                for (const QString &property : device.second) {
                    if (!property.startsWith(QLatin1String("Hardware ID"), Qt::CaseInsensitive))
                        continue;
                    const QString line = property.toUpper();
                    const QString pid = idAfter(line, QStringLiteral("PID_"));
                    const QString vid = idAfter(line, QStringLiteral("VID_"));
                    for (const auto &pair : qAsConst(pairs)) {
                        if (isExtra
                            || (line.contains(pair.first, Qt::CaseInsensitive)
                                && line.contains(pair.second, Qt::CaseInsensitive))) {
                            found = true;
                            // The break leaves only the loop over the pairs, so the search goes on
                            // and the last matching line decides the pid and vid kept in the
                            // record.
                            record.insert(QStringLiteral("pid"), pid);
                            record.insert(QStringLiteral("vid"), vid);
                            break;
                        }
                    }
                }
            }
            // Added after the search, not during it: a record appears once however many devices
            // match.
            if (found) {
                record.insert(QStringLiteral("is_usb_device"), true);
                m_deviceBox->addItem(name, record);
            }
        } else {
            const SerialPortEntry port = findSerialPortByUsbId(record);
            if (!port.isNull()) {
                record.insert(QStringLiteral("is_serial_device"), true);
                // The port is part of the text, and the remembered cutter is found by that text:
                // "Name (COM3)" is not recognised once the same cutter sits on COM4.
                m_deviceBox->addItem(QStringLiteral("%1 (%2)").arg(name, port.portName), record);
            }
        }
    }

    const QString remembered = QSettings().value(QStringLiteral("plot/selected_device")).toString();
    int current = -1;
    for (int i = 0; i < m_deviceBox->count(); ++i) {
        if (m_deviceBox->itemText(i).compare(remembered, Qt::CaseInsensitive) == 0) {
            current = i;
            break;
        }
    }
    // Also needed for -1: a combo box selects its first item by itself when it is filled, and the
    // operator would have a cutter he never chose.
    m_deviceBox->setCurrentIndex(current);
    m_plotButton->setEnabled(current != -1);
}

void DlgPlot::handle_serialPortChanged(int index)
{
    // While a run writes, a second Plot would delete the plotter under it.
    if (m_plotRunning)
        return;
    m_plotButton->setEnabled(index != -1);
}

void DlgPlot::handle_newConsoleText(QString text)
{
    setConsoleText(text, QStringLiteral("QLabel { color : #000; }"));
}

void DlgPlot::handle_newConsoleText(QString text, QColor textColor)
{
    setConsoleText(text, QStringLiteral("QLabel { color : %1; }").arg(textColor.name()));
}

// Both console overloads end here: the label shows the latest text only, while the debug log keeps
// them all, with the time.
void DlgPlot::setConsoleText(const QString &text, const QString &style)
{
    m_status->setText(text);
    m_status->setStyleSheet(style);
    qDebug().noquote() << QDateTime::currentDateTime().toString(
                              QStringLiteral("[yyyy-MM-dd HH:mm:ss]"))
            + text;
}

// Fills the percentage and the consumption labels from an area in square millimetres, then
// refreshes the preview.
void DlgPlot::handle_computeArea(double area)
{
    m_documentHeight = m_drawing ? m_drawing->height : 0.0;
    // Written as a negation so that NaN takes the fallback too. With the height at 1500, a right
    // edge of 1000 and an area of 600000, the share is 600000 / 1500000, or 40 percent.
    if (!(m_documentHeight > 0))
        m_documentHeight = 1500;
    // Once only: arg() uses up the %1, and a second call would find no place for its number.
    if (!m_areaTipFilled) {
        const double canvasArea = m_documentHeight * m_rightEdge;
        const double percent = canvasArea > 0 ? area / canvasArea * 100 : 0.0;
        m_areaTip->setText(m_areaTip->text().arg(sixDigits(percent)));
        m_areaTipFilled = true;
    }
    // Square millimetres to square metres: 600000 gives 0.6.
    m_consumptionArea = area * 0.000001;
    m_consumptionLabel->setText(sixDigits(m_consumptionArea));
    updatePreview();
}

// Sets the segment boxes back to the full range of the current frame length, then asks for the
// picture. Reached from the field changes, a resize and the finished area.
void DlgPlot::updatePreview()
{
    if (!m_document)
        return;
    if (m_refused) {
        // The overlap check refused the design and has said why.
        reject();
        return;
    }
    // A run reads the segment boxes after its question: they stay as they
    // are until it is over, and the picture follows then.
    if (m_plotRunning) {
        requestPreview();
        return;
    }
    const QRectF canvas = m_document->canvasRect();
    m_labelPreview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_startBox->setValue(0);
    m_endSegmentBox->setValue(0);
    if (m_segmented->isChecked()) {
        const double frameLength = m_frameBox->value() * (inchMode() ? kMmPerInch : 1.0);
        // A canvas 1200 wide with frames of 500 gives ceil(2.4) = 3 frames, numbered 0 to 2. The
        // frame box has a minimum of 1, so the division is never by zero.
        const int frames = static_cast<int>(std::ceil(canvas.width() / frameLength));
        m_startBox->setValue(0);
        // The limit is raised or lowered before the value is set, or the old one could cut the new
        // value short. With an empty canvas both come out as 0.
        m_endSegmentBox->setMaximum(std::max(0, frames - 1));
        m_endSegmentBox->setValue(frames - 1);
    }
    requestPreview();
}

// Asks for a picture that fits the viewport and the present options. A request that comes too
// early is only noted in m_previewWanted, which handleDrawing() looks at once the drawing is
// there.
void DlgPlot::requestPreview()
{
    if (!m_drawing || m_refused)
        return;
    // The picture follows a run that comes before it, unless none shows yet.
    if (!m_drawingReady || (m_plotRunning && m_previewShows)) {
        m_previewWanted = true;
        return;
    }
    m_previewWanted = false;

    const QRectF canvas = m_document->canvasRect();
    const QSize viewport = m_scrollArea->viewport()->size();
    // The smaller ratio wins, so the whole canvas fits: 1200 x 600 in a viewport of 600 x 400
    // gives 0.5 and a picture of 600 x 300. An empty canvas keeps the scale at 0 and yields a
    // single pixel.
    double scale = 0;
    if (canvas.width() > 0 && canvas.height() > 0)
        scale = std::min(std::max(viewport.width(), 1) / canvas.width(),
                         std::max(viewport.height(), 1) / canvas.height());
    PlotPreviewOptions options;
    options.size = QSize(std::max(1, static_cast<int>(canvas.width() * scale)),
                         std::max(1, static_cast<int>(canvas.height() * scale)));
    options.canvas = canvas;
    if (m_segmented->isChecked()) {
        options.frameLength = m_frameBox->value() * (inchMode() ? kMmPerInch : 1.0);
        // Frames cover the canvas width, but marks count from zero to its right edge. A canvas
        // from 400 to 1600 with frames of 500 has 3 frames and 4 marks.
        options.frames = static_cast<int>(std::ceil(canvas.width() / options.frameLength));
        options.marks = static_cast<int>(std::ceil(canvas.right() / options.frameLength));
    }
    // True for the third entry only, "Automatically Cut-off".
    options.endMarks = m_endBox->currentIndex() > 1;

    // A newer picture replaces one not yet shown.
    if (m_previewTicket) {
        m_previewTicket->cancel();
        m_previewTicket.reset();
    }
    // The picture shown is this one already (the area's arrival, a resize
    // that keeps the viewport's size): it stays, and no copy of it is
    // painted beside it.
    const quint64 request = ++m_previewRequests;
    // The comparison decides whether anything is painted, so an option that changes the picture
    // must take part in it; otherwise the old picture would stay.
    if (m_previewShows && options == m_shownPreview) {
        // Said from the event loop, unless a newer request came meanwhile:
        // as with a picture painted, only the last request is answered.
        QTimer::singleShot(0, this, [this, request] {
            if (request == m_previewRequests)
                emit previewShown();
        });
        return;
    }
    const std::shared_ptr<Drawing> drawing = m_drawing;
    m_previewTicket = m_queue->post<QImage>(
        [drawing, options](BackgroundQueue::Control &) {
            return drawing->cut ? compactPicture(paintPlotPreview(*drawing->cut, options))
                                : QImage();
        },
        [this, options](QImage image) {
            m_previewTicket.reset();
            // No cut, or a picture that could not be made: whatever is shown stays, and
            // m_shownPreview still describes it.
            if (image.isNull())
                return;
            // The label's pixmap takes the picture's memory over: it is held once.
            m_previewShows = true;
            m_shownPreview = options;
            // A picture of few colours stays a byte a pixel, not four.
            const Qt::ImageConversionFlags keep = image.format() == QImage::Format_Indexed8
                ? Qt::NoFormatConversion
                : Qt::AutoColor;
            m_labelPreview->setPixmap(QPixmap::fromImage(std::move(image), keep));
            emit previewShown();
        });
}

QString DlgPlot::overlapTip(bool inch)
{
    // Stored as bytes and decoded the way the system decodes local text.
    const QString model
        = QString::fromLocal8Bit("\xc2\xb9\xc3\xba\xc2\xb2\xc3\xba\xc2\xbb\xc3\xba");
    // The inch form is made by replacing "1.3 mm" in the translated text, giving "0.0511811 in". A
    // translation must keep that piece as it is, or the tip stays in millimetres.
    QString tip = tr("The recommended overlap for \"%1\" is 1.3 mm").arg(model);
    if (inch)
        tip.replace(QLatin1String("1.3 mm"),
                    QStringLiteral("%1 in").arg(sixDigits(0.05118110236220473)));
    return tip;
}

void DlgPlot::showOverlapTip(bool on)
{
    if (on)
        QToolTip::showText(m_overlapBox->mapToGlobal(QPoint(0, 0)), overlapTip(inchMode()),
                           m_overlapBox);
}

void DlgPlot::setWindowCutting(bool on)
{
    // The conversion needs a whole dash length of at least 1 mm.
    m_dashBox->setDecimals(on ? 0 : 2);
    // The box corrects its value at once: with window cutting on, 12.7 is rounded to 13 and 0 is
    // raised to 1. Turning it off allows fractions and 0 again but does not bring the earlier
    // value back.
    m_dashBox->setMinimum(on ? 1 : 0);
}

void DlgPlot::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    // Keeps the view centred vertically when the content is taller than the viewport.
    bar->setValue(bar->maximum() / 2);
    // Put off to the event loop so that the layout has settled and the viewport's new size is the
    // one measured. Qt also sends a resize before the first show, so the first picture is asked
    // for here.
    QTimer::singleShot(0, this, &DlgPlot::updatePreview);
}

void DlgPlot::showEvent(QShowEvent *event)
{
    // Nothing is added to the base handling; the preview is started by resizeEvent() and by the
    // finished drawing.
    QDialog::showEvent(event);
}
