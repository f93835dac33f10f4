#include "dialogs/phototracedialog.h"

#include "ui_phototracedialog.h"

#include "common/tracing/imagetrace.h"
#include "common/tracing/opencvtrace.h"
#include "model/svgconfig.h"
#include "platform/userprompt.h"
#include "services/replylimit.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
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

namespace {

QImage readImage(const QString &path, QByteArray *format = nullptr)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (format)
        *format = reader.format();
    return image;
}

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
    , m_mode(mode)
{
    ui->setupUi(this);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        resize(int(std::lround(size.width() * 0.8)), int(std::lround(size.height() * 0.8)));
    }
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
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
}

// Removes the corrected images with the work folder.
ImagePerspectiveDialog::~ImagePerspectiveDialog() = default;

void ImagePerspectiveDialog::setSavedTokenSource(SavedTokenSource source)
{
    m_savedToken = std::move(source);
}

void ImagePerspectiveDialog::setRemovalTimeout(int milliseconds)
{
    m_removalTimeoutMs = milliseconds;
}

void ImagePerspectiveDialog::setImageFile(const QString &path)
{
    const QImage image = readImage(path);
    ui->widget->setImage(image);
    ui->widget->setEditable(true);

    double widthCm = 0;
    double heightCm = 0;
    Corvane::OpenCVTrace mark;
    m_markedQuad = mark.getPerspectiveRectFromMark(path, widthCm, heightCm);
    ui->widget->setPolygon(m_markedQuad);

    m_imagePx = image.size();
    m_dotsPerMeterX = Corvane::effectiveDotsPerMeter(image.dotsPerMeterX());
    m_dotsPerMeterY = Corvane::effectiveDotsPerMeter(image.dotsPerMeterY());
    m_imageMm = QSizeF(double(qint64(image.width()) * 1000) / m_dotsPerMeterX,
                       double(qint64(image.height()) * 1000) / m_dotsPerMeterY);
    const double longer = std::max(m_imageMm.width(), m_imageMm.height());
    if (longer > 0)
        ui->sliderQuality->setMaximum(10 * int(std::lround(1000.0 / longer)));

    m_imagePath = path;
    ui->editX->setValue(10 * widthCm);
    ui->editY->setValue(10 * heightCm);
    if (m_mode == VectorEngine && ui->checkAuto->isChecked())
        applyAuto(true);
    else
        ui->checkAuto->setChecked(m_mode == VectorEngine);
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
    emit ui->buttonStart->clicked();
    const QImage image = ui->widget->image();
    if (image.isNull())
        return;
    const QRect area = ui->scrollArea->rect();
    const double width = area.width() * 0.95;
    const double height = area.height() * 0.95;
    ui->widget->setZoom(
        std::min(std::fabs(height / image.height()), std::fabs(width / image.width())));
}

void ImagePerspectiveDialog::on_buttonStart_clicked()
{
    const qint64 x = qint64(ui->editX->value());
    const qint64 y = qint64(ui->editY->value());
    if (x <= 0 || y <= 0)
        return;
    const qint64 widthPx = x * m_dotsPerMeterX / 1000;
    const qint64 heightPx = y * m_dotsPerMeterY / 1000;

    Corvane::OpenCVTrace perspective;
    perspective.setOutputFolder(m_workFolder->path());
    const QString corrected = m_workFolder->isValid()
        ? perspective.doPerspective(m_imagePath, ui->widget->getPolygon(), double(widthPx),
                                    double(heightPx))
        : QString();
    if (corrected.isEmpty()) {
        warn(tr("The marked area could not be straightened."));
        return;
    }
    m_correctedPath = corrected;
    showCorrected(corrected);
    if (ui->cbRemoveBG->isChecked())
        removeBG(corrected);
    else
        traceImage(corrected);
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
    const QSize sentSize = readImage(path).size();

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

    ui->buttonStart->setEnabled(false);
    QNetworkAccessManager manager;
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
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, path, sentSize, &timedOut, &deadline] {
                deadline.stop();
                if (timedOut) {
                    warn(tr("The image server did not answer in time."));
                } else if (reply->error() != QNetworkReply::NoError) {
                    warn(ReplyLimit::errorText(reply));
                } else {
                    const QByteArray body = reply->readAll();
                    QByteArray format;
                    QImage image;
                    image.loadFromData(body);
                    if (image.isNull()) {
                        warn(tr("The image server did not return an image."));
                    } else {
                        QFile out(path);
                        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
                            || out.write(body) != body.size()) {
                            warn(tr("%1 could not be written.").arg(path));
                        } else {
                            out.close();
                            // The millimetre scale comes from the file: keep the resolution
                            // that was sent when the server's image of the same size lacks it.
                            const QImage written = readImage(path, &format);
                            if (written.size() == sentSize
                                && (written.dotsPerMeterX() != m_dotsPerMeterX
                                    || written.dotsPerMeterY() != m_dotsPerMeterY)) {
                                QImage fixed = written;
                                fixed.setDotsPerMeterX(m_dotsPerMeterX);
                                fixed.setDotsPerMeterY(m_dotsPerMeterY);
                                fixed.save(path, format.constData());
                            }
                            traceImage(path);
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
    ui->buttonStart->setEnabled(true);
    return path;
}

void ImagePerspectiveDialog::traceImage(const QString &path)
{
    showCorrected(path);
    Corvane::TraceSetting setting;
    setting.setAlphaMax(0.5);
    setting.setOptiCurve(true);
    setting.setCurveTolerance(0.01);

    // Mirrored in place: the tracer counts rows upwards, so the outlines come
    // back upright. Saved in the format the file holds, which after background
    // removal may differ from its suffix and carry transparency.
    QByteArray format;
    const QImage image = readImage(path, &format);
    image.mirrored(false, true).save(path, format.isEmpty() ? nullptr : format.constData());
    const QPointF scale(1000.0 / Corvane::effectiveDotsPerMeter(image.dotsPerMeterX()),
                        1000.0 / Corvane::effectiveDotsPerMeter(image.dotsPerMeterY()));

    Corvane::ImageTrace tracer(this);
    const QList<Corvane::Polygon> polygons
        = tracer.trace(path, setting, scale, ui->cbReversalColor->isChecked());
    m_polygons.clear();
    m_polygons = polygons;
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
}

void ImagePerspectiveDialog::showCorrected(const QString &path)
{
    const QPixmap pixmap(path);
    if (pixmap.isNull()) {
        ui->labelRes->clear();
        return;
    }
    ui->labelRes->setPixmap(
        pixmap.scaled(ui->scrollArea_2->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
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
    UserPrompt::current().warning(tr("Warring"), text);
}
