#include "dialogs/phototracedialog.h"

#include "ui_phototracedialog.h"

#include "common/tracing/imagetrace.h"
#include "common/tracing/opencvtrace.h"
#include "dialogs/dialogimages.h"
#include "dialogs/traceroad.h"
#include "model/svgconfig.h"
#include "platform/picturereader.h"
#include "platform/userprompt.h"
#include "services/boundedaccessmanager.h"
#include "services/replylimit.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHttpMultiPart>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The image server as "host[:port]"; null when the setting does not name one.
QUrl removalUrl(const QString &server)
{
    if (server.trimmed().isEmpty())
        return QUrl();
    const QUrl url(QStringLiteral("http://%1/backend/api/v1/image/rembg").arg(server.trimmed()),
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment() || url.path() != QLatin1String("/backend/api/v1/image/rembg"))
        return QUrl();
    return url;
}

// Whether the quad encloses any of the picture: Delete leaves all four
// corners on one point.
bool marksAnArea(const QPolygon &quad)
{
    if (quad.size() != 4)
        return false;
    qint64 twiceArea = 0;
    for (int i = 0; i < 4; ++i) {
        const QPoint &a = quad.at(i);
        const QPoint &b = quad.at((i + 1) % 4);
        twiceArea += qint64(a.x()) * b.y() - qint64(b.x()) * a.y();
    }
    return twiceArea != 0;
}

// A file name for a quoted multipart header: no quote or line break can end it early.
QString quotedFileName(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    name.replace(QLatin1Char('"'), QLatin1String("%22"));
    name.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    name.replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

ImagePerspectiveDialog::ImagePerspectiveDialog(int mode, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::UIPerspective>())
    , m_workFolder(std::make_unique<QTemporaryDir>())
    , m_loading(std::make_unique<QFutureWatcher<LoadedPicture>>())
    , m_mode(mode)
    , m_tracerFactory([] { return std::make_unique<Corvane::ImageTrace>(); })
{
    initDialogImages();
    ui->setupUi(this);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        resize(int(std::lround(size.width() * 0.8)), int(std::lround(size.height() * 0.8)));
    }
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    ui->labelWork->hide();
    ui->progressWork->hide();
    ui->buttonStart->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    ui->cbRemoveBG->setChecked(true);
    // In mode 0 background removal is not offered but always runs.
    ui->checkAuto->setVisible(m_mode == VectorEngine);
    ui->cbRemoveBG->setVisible(m_mode == VectorEngine);

    connect(ui->buttonZoomin, &QToolButton::clicked, this, [this] { zoomBy(1.1); });
    connect(ui->buttonZoomout, &QToolButton::clicked, this, [this] { zoomBy(0.9); });
    connect(ui->buttonRestore, &QToolButton::clicked, this, &ImagePerspectiveDialog::restoreQuad);
    connect(ui->widget, &ImageWidget::scrollChange, this, &ImagePerspectiveDialog::followScroll);
    connect(ui->checkAuto, &QGroupBox::toggled, this, &ImagePerspectiveDialog::applyAuto);
    connect(ui->radioNormal, &QRadioButton::clicked, this,
            [this](bool checked) { applyPreset(0, checked); });
    connect(ui->radioFine, &QRadioButton::clicked, this, [this](bool checked) {
        applyPreset(int(ui->sliderQuality->maximum() * 0.5), checked);
    });
    connect(ui->radioHyper, &QRadioButton::clicked, this,
            [this](bool checked) { applyPreset(ui->sliderQuality->maximum(), checked); });
    connect(ui->sliderQuality, &QSlider::valueChanged, this,
            &ImagePerspectiveDialog::applyQualityValue);
    connect(ui->spinBoxQuality, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ImagePerspectiveDialog::applyOutputSize);
    connect(m_loading.get(), &QFutureWatcherBase::finished, this,
            &ImagePerspectiveDialog::applyLoadedPicture);
    connect(this, &QDialog::rejected, this, [this] { m_closed = true; });
    ui->scrollArea->installEventFilter(this);
}

// Removes the corrected images with the work folder. A reading still under
// way holds nothing of the dialog and ends by itself; the busy cursor it set
// goes with the dialog.
ImagePerspectiveDialog::~ImagePerspectiveDialog()
{
    if (m_workDepth > 0)
        QGuiApplication::restoreOverrideCursor();
}

void ImagePerspectiveDialog::setSavedTokenSource(SavedTokenSource source)
{
    m_savedToken = std::move(source);
}

void ImagePerspectiveDialog::setRemovalTimeout(int milliseconds)
{
    m_removalTimeoutMs = milliseconds;
}

void ImagePerspectiveDialog::setTracerFactory(TracerFactory factory)
{
    m_tracerFactory = std::move(factory);
}

void ImagePerspectiveDialog::setImageFile(const QString &path)
{
    m_imagePath = path;
    m_picture = QImage();
    m_imagePx = QSize();
    if (!std::exchange(m_loadPending, true))
        beginWork(tr("Reading the picture..."));
    m_loading->setFuture(QtConcurrent::run([path] { return loadPicture(path); }));
}

bool ImagePerspectiveDialog::isPictureReady() const
{
    return !m_loadPending;
}

void ImagePerspectiveDialog::applyLoadedPicture()
{
    const LoadedPicture loaded = m_loading->result();
    m_loadPending = false;
    endWork();
    m_unreadSize = loaded.step == TraceStep::OutOfMemory ? loaded.size : QSize();
    if (loaded.step == TraceStep::OutOfMemory) {
        // Said at once; a Start asked for by the show would only say it again.
        m_startWhenReady = false;
        warnPictureTooLarge(loaded.size);
    }

    const QImage &image = loaded.picture;
    m_picture = image;
    m_pictureTransparent = loaded.transparent;
    ui->widget->setImage(image);
    ui->widget->setEditable(true);
    m_markedQuad = loaded.mark;
    ui->widget->setPolygon(m_markedQuad);

    m_imagePx = image.size();
    m_dotsPerMeterX = Pictures::effectiveDotsPerMeter(image.dotsPerMeterX());
    m_dotsPerMeterY = Pictures::effectiveDotsPerMeter(image.dotsPerMeterY());
    m_imageMm = QSizeF(double(qint64(image.width()) * 1000) / m_dotsPerMeterX,
                       double(qint64(image.height()) * 1000) / m_dotsPerMeterY);
    const double longer = std::max(m_imageMm.width(), m_imageMm.height());
    if (longer > 0) {
        // A tiny picture (or an absurd resolution) asks for a huge factor; the
        // quality box cannot show more than its own maximum anyway.
        const double steps = 10.0 * std::round(1000.0 / longer);
        const double most = std::round(ui->spinBoxQuality->maximum() * 10.0);
        ui->sliderQuality->setMaximum(int(std::min(steps, most)));
    }

    ui->editX->setValue(10 * loaded.markWidthCm);
    ui->editY->setValue(10 * loaded.markHeightCm);
    if (m_mode == VectorEngine && ui->checkAuto->isChecked())
        applyAuto(true);
    else
        ui->checkAuto->setChecked(m_mode == VectorEngine);

    if (std::exchange(m_fitWhenReady, false))
        fitZoom();
    emit pictureReady();
    if (std::exchange(m_startWhenReady, false) && isVisible())
        on_buttonStart_clicked();
}

QList<Corvane::Polygon> ImagePerspectiveDialog::getPolygons() const
{
    return m_polygons;
}

void ImagePerspectiveDialog::applyAuto(bool on)
{
    if (!on || m_imagePath.isEmpty())
        return;
    const int right = std::max(m_imagePx.width() - 1, 0);
    const int bottom = std::max(m_imagePx.height() - 1, 0);
    ui->widget->setPolygon(QPolygon(QVector<QPoint> { QPoint(0, 0), QPoint(0, bottom),
                                                      QPoint(right, bottom), QPoint(right, 0) }));
    ui->editX->setValue(m_imageMm.width());
    ui->editY->setValue(m_imageMm.height());
}

void ImagePerspectiveDialog::applyQualityValue(int value)
{
    ui->spinBoxQuality->setValue(value / 10.0);
}

void ImagePerspectiveDialog::applyOutputSize(double quality)
{
    if (m_imagePath.isEmpty())
        return;
    const double factor = quality == 0 ? 1.0 : quality;
    ui->editX->setValue(m_imageMm.width() * factor);
    ui->editY->setValue(m_imageMm.height() * factor);
}

void ImagePerspectiveDialog::applyPreset(int sliderValue, bool checked)
{
    if (checked)
        ui->sliderQuality->setValue(sliderValue);
}

void ImagePerspectiveDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window shows it again; only the first show starts.
    if (event->spontaneous())
        return;
    m_closed = false;
    // The first run waits until the dialog stands and blocks the window
    // behind it: the run answers events while it works, and the main window
    // must not take commands meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible())
                emit ui->buttonStart->clicked();
        },
        Qt::QueuedConnection);
    if (m_loadPending)
        m_fitWhenReady = true;
    else
        fitZoom();
}

void ImagePerspectiveDialog::fitZoom()
{
    const QImage image = ui->widget->image();
    if (image.isNull())
        return;
    const QRect area = ui->scrollArea->rect();
    const double width = area.width() * 0.95;
    const double height = area.height() * 0.95;
    ui->widget->setZoom(
        std::min(std::fabs(height / image.height()), std::fabs(width / image.width())));
    m_fittedZoom = ui->widget->zoom();
}

bool ImagePerspectiveDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->scrollArea && event->type() == QEvent::Resize && m_fittedZoom > 0.0
        && ui->widget->zoom() == m_fittedZoom)
        fitZoom();
    return QDialog::eventFilter(watched, event);
}

void ImagePerspectiveDialog::on_buttonStart_clicked()
{
    if (m_loadPending) {
        // The first run asked for by the show waits for the picture.
        m_startWhenReady = true;
        return;
    }
    if (m_imagePx.isEmpty()) {
        if (!m_unreadSize.isEmpty())
            warnPictureTooLarge(m_unreadSize);
        else
            warn(tr("The picture could not be read: there is nothing to trace."));
        return;
    }
    // At the picture's own resolution, to the nearest pixel: whole millimetres
    // would stretch the picture, and the outline would not measure what the
    // picture measures.
    const qint64 widthPx = std::llround(ui->editX->value() * m_dotsPerMeterX / 1000.0);
    const qint64 heightPx = std::llround(ui->editY->value() * m_dotsPerMeterY / 1000.0);
    if (widthPx <= 0 || heightPx <= 0) {
        warn(tr("The area to trace is too small: X and Y must each come to at least one pixel "
                "of the picture."));
        return;
    }
    if (!Corvane::fitsTracing(double(widthPx), double(heightPx))) {
        warn(tr("At this size the straightened picture would have %1 x %2 pixels; at most %3 "
                "million pixels can be traced. Make X or Y smaller.")
                 .arg(widthPx)
                 .arg(heightPx)
                 .arg(Corvane::kMaxTracePixels / 1000000));
        return;
    }
    const QPolygon quad = ui->widget->getPolygon();
    if (!marksAnArea(quad)) {
        warn(tr("No area of the picture is marked. Drag the corners around the area to trace, "
                "or restore the marked area."));
        return;
    }
    if (!m_workFolder->isValid()) {
        warn(tr("The marked area could not be straightened."));
        return;
    }

    const WorkScope working(*this, tr("Straightening the marked area..."));
    const QImage picture = m_picture;
    const QString folder = m_workFolder->path();
    const QSize box = ui->scrollArea_2->size();
    const StraightenedPicture straightened = runOffGuiThread(
        [=] { return straightenPicture(picture, quad, widthPx, heightPx, folder, box); });
    if (straightened.step == TraceStep::OutOfMemory) {
        warnOutOfMemory(widthPx, heightPx);
        return;
    }
    if (straightened.step == TraceStep::Unwritable) {
        warn(tr("The straightened picture could not be written to %1.").arg(folder));
        return;
    }
    if (straightened.step != TraceStep::Done) {
        warn(tr("The marked area could not be straightened."));
        return;
    }
    m_correctedPath = straightened.path;
    showPreview(straightened.preview);
    // A picture with transparent parts has its background marked already;
    // the image server could only take some of the art for background too.
    if (ui->cbRemoveBG->isChecked() && !m_pictureTransparent)
        removeBG(straightened.path);
    else
        traceImage(straightened.path);
}

QString ImagePerspectiveDialog::removeBG(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(tr("%1 could not be read.").arg(path));
        return path;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const SentPicture sent { QImageReader(path).size(), m_dotsPerMeterX, m_dotsPerMeterY };

    const QString server = CSVGConfig::value(QStringLiteral("ImageServer")).toString();
    const QUrl url = removalUrl(server);
    if (url.isEmpty()) {
        warn(tr("No valid image server is configured: \"%1\".").arg(server));
        return path;
    }
    QNetworkRequest request(url);
    // The token goes to the configured server only, never to where it redirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    const QString token = m_savedToken ? m_savedToken() : QString();
    if (!token.isEmpty())
        request.setRawHeader("Authorization", token.toUtf8());

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/files"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"image\"; filename=") + quotedFileName(path));
    part.setBody(bytes);
    multiPart->append(part);

    const WorkScope working(*this, tr("Removing the background..."));
    BoundedAccessManager manager;
    QNetworkReply *reply = manager.post(request, multiPart);
    multiPart->setParent(reply);
    ReplyLimit::watch(reply, ReplyLimit::Picture);

    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    // Closing the dialog (Escape) ends the request: nobody waits for it.
    bool cancelled = false;
    const QMetaObject::Connection closing
        = connect(this, &QDialog::rejected, reply, [&cancelled, reply] {
              cancelled = true;
              reply->abort();
          });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, path, sent, &timedOut, &cancelled, &deadline] {
                deadline.stop();
                if (cancelled) {
                    // Nothing to say and nothing to trace.
                } else if (timedOut) {
                    warn(tr("The image server did not answer in time."));
                } else if (reply->error() != QNetworkReply::NoError) {
                    warn(ReplyLimit::errorText(reply));
                } else {
                    const QByteArray body = reply->readAll();
                    QBuffer answer;
                    answer.setData(body);
                    if (!QImageReader(&answer).canRead()) {
                        warn(tr("The image server did not return an image."));
                    } else {
                        QFile out(path);
                        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
                            || out.write(body) != body.size()) {
                            warn(tr("%1 could not be written.").arg(path));
                        } else {
                            out.close();
                            traceImage(path, sent);
                        }
                    }
                }
                reply->deleteLater();
            });
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(m_removalTimeoutMs);
    if (!reply->isFinished())
        loop.exec();
    disconnect(closing);
    return path;
}

void ImagePerspectiveDialog::traceImage(const QString &path)
{
    traceImage(path, std::nullopt);
}

void ImagePerspectiveDialog::traceImage(const QString &path, const std::optional<SentPicture> &sent)
{
    const WorkScope working(*this, tr("Tracing the outlines..."));
    const std::unique_ptr<Corvane::ImageTrace> tracer = m_tracerFactory();
    const bool reverse = ui->cbReversalColor->isChecked();
    const QSize box = ui->scrollArea_2->size();
    const TracedPicture traced = runOffGuiThread([path, reverse, box, sent, &tracer] {
        return tracePicture(path, *tracer, reverse, box, sent);
    });
    showPreview(traced.preview);
    switch (traced.step) {
    case TraceStep::Done:
        m_polygons = traced.polygons;
        break;
    case TraceStep::NothingFound:
        // The new picture has nothing to cut: an earlier trace must not be
        // taken for it.
        m_polygons.clear();
        warn(tr("Nothing was traced: no outline was found in the picture."));
        break;
    case TraceStep::OutOfMemory: {
        const QSize size = QImageReader(path).size();
        warnOutOfMemory(size.width(), size.height());
        break;
    }
    case TraceStep::Unreadable:
        warn(tr("%1 could not be read.").arg(path));
        break;
    case TraceStep::Unwritable:
        warn(tr("%1 could not be written.").arg(path));
        break;
    }
}

void ImagePerspectiveDialog::showPreview(const QImage &preview)
{
    if (preview.isNull())
        ui->labelRes->clear();
    else
        ui->labelRes->setPixmap(QPixmap::fromImage(preview));
}

void ImagePerspectiveDialog::warnOutOfMemory(qint64 widthPx, qint64 heightPx)
{
    warn(tr("There is not enough memory to trace a picture of %1 x %2 pixels. Make X or Y "
            "smaller.")
             .arg(widthPx)
             .arg(heightPx));
}

void ImagePerspectiveDialog::warnPictureTooLarge(const QSize &size)
{
    warn(tr("There is not enough memory to read a picture of %1 x %2 pixels.")
             .arg(size.width())
             .arg(size.height()));
}

void ImagePerspectiveDialog::beginWork(const QString &step)
{
    m_steps.append(step);
    ui->labelWork->setText(step);
    if (m_workDepth++ > 0)
        return;
    ui->labelWork->show();
    ui->progressWork->show();
    ui->buttonStart->setEnabled(false);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

void ImagePerspectiveDialog::endWork()
{
    if (!m_steps.isEmpty())
        m_steps.removeLast();
    ui->labelWork->setText(m_steps.value(m_steps.size() - 1));
    if (--m_workDepth > 0)
        return;
    ui->labelWork->hide();
    ui->progressWork->hide();
    QGuiApplication::restoreOverrideCursor();
    ui->buttonStart->setEnabled(true);
    // OK accepts the traced outlines, so it is there exactly when they are.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!m_polygons.isEmpty());
}

void ImagePerspectiveDialog::zoomBy(double factor)
{
    ui->widget->setZoom(ui->widget->zoom() * factor);
}

void ImagePerspectiveDialog::restoreQuad()
{
    if (!m_markedQuad.isEmpty())
        ui->widget->setPolygon(m_markedQuad);
}

void ImagePerspectiveDialog::followScroll(int dx, int dy)
{
    QScrollBar *horizontal = ui->scrollArea->horizontalScrollBar();
    QScrollBar *vertical = ui->scrollArea->verticalScrollBar();
    horizontal->setValue(horizontal->value() - dx);
    vertical->setValue(vertical->value() - dy);
}

void ImagePerspectiveDialog::warn(const QString &text)
{
    // Work that ends after the operator closed the dialog has nobody to tell.
    if (m_closed)
        return;
    UserPrompt::current().warning(tr("Warring"), text);
}
