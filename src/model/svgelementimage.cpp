#include "model/svgelementimage.h"

#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgplacementhit.h"
#include "platform/picturereader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

namespace {

// Reads the picture from the device, upright as a camera's orientation tag
// says, refusing content other than a drawable raster format and sizes above
// the pixel cap before anything is decoded. With a side, a larger picture is
// decoded reduced to it on its longer side.
QImage readImage(QIODevice *device, int side = 0)
{
    if (Pictures::drawableFormat(device).isEmpty())
        return QImage();
    const QSize size = Pictures::readHeader(device).size;
    if (!size.isValid() || qint64(size.width()) * size.height() > MaxImagePixels)
        return QImage();
    return Pictures::read(device, nullptr, nullptr, side);
}

// What a bitmap for drawing is decoded from: the base64 text of an embedded
// reference from a place on (the reference itself is shared, not copied), or
// a file.
struct PictureSource
{
    QString href;
    int base64At = -1;
    QString path;
};

// The place of the base64 text in an embedded reference, -1 when it has none.
int base64Start(const QString &href)
{
    const QLatin1String marker("base64,");
    const int at = href.indexOf(marker);
    return at < 0 ? -1 : at + marker.size();
}

// Runs on any thread: it touches nothing but its own copies.
QImage decodeShownPicture(const PictureSource &source)
{
    if (source.path.isEmpty()) {
        if (source.base64At < 0)
            return QImage();
        QByteArray bytes
            = QByteArray::fromBase64(QStringView(source.href).mid(source.base64At).toLatin1());
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return QImage();
        return readImage(&buffer, CSVGElementImage::ShownPictureSide);
    }
    QFile file(source.path);
    return file.open(QIODevice::ReadOnly) ? readImage(&file, CSVGElementImage::ShownPictureSide)
                                          : QImage();
}

// The folder of a design that came from local disk: the one the canvas set,
// else the one the design was loaded from; empty for any other design.
QString designFolder(const CSVGDocument *document)
{
    if (!document)
        return QString();
    const QString folder = document->getFolder();
    return folder.isEmpty() ? document->getFilePath() : folder;
}

} // namespace

QImage decodeBase64Image(const QString &base64)
{
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    return readImage(&buffer);
}

CSVGElementImage::CSVGElementImage(CSVGDocument *document)
    : CSVGElementShape(document, QStringLiteral("image"), CSVGElementTag::Image)
{
}

bool CSVGElementImage::storeField(const QString &name, const QString &value)
{
    if (name == QLatin1String("x"))
        m_x = CSVGConfig::parseLength(value);
    else if (name == QLatin1String("y"))
        m_y = CSVGConfig::parseLength(value);
    else if (name == QLatin1String("width"))
        m_width = CSVGConfig::parseLength(value);
    else if (name == QLatin1String("height"))
        m_height = CSVGConfig::parseLength(value);
    else if (name == QLatin1String("xlink:href"))
        m_href = value;
    else
        return false;
    return true;
}

void CSVGElementImage::addAttributeNames(CSVGNameSet &names) const
{
    CSVGElementShape::addAttributeNames(names);
    for (const char *name : { "height", "width", "y", "x" })
        names.insert(QString::fromLatin1(name));
}

bool CSVGElementImage::hitTest(const QPointF &point, QString &id)
{
    const CSVGRect box = localBounds();
    const double strokeWidth = CSVGConfig::parseLength(styleValue(QStringLiteral("stroke-width")));
    if (!placementBoxHit(box, strokeWidth, ctm(), point))
        return false;
    id = this->id();
    return true;
}

void CSVGElementImage::updateGeometry()
{
    if (!isGeometryDirty())
        return;
    cachedPath() = QPainterPath();
    CSVGElementShape::updateGeometry();
}

CSVGElementImage::~CSVGElementImage() = default;

QString CSVGElementImage::currentFolder() const
{
    return isEmbedded() ? QString() : designFolder(document());
}

bool CSVGElementImage::isDecodedFrom(const QString &folder) const
{
    const bool sameReference = m_decodedHref.isSharedWith(m_href) || m_decodedHref == m_href;
    return m_decoded && sameReference && m_decodedFolder == folder;
}

void CSVGElementImage::setDecoded(const QImage &image, const QString &href, const QString &folder)
{
    m_image = image;
    m_decoded = true;
    m_decodedHref = href;
    m_decodedFolder = folder;
}

const QImage &CSVGElementImage::image()
{
    // The placement comes from the attributes alone. Decoding a large
    // picture takes long, and every export reads the design back into a
    // document of its own: the bitmap is decoded when it is first shown and
    // again only when its reference (or the folder a file is found in) changed.
    const QString folder = currentFolder();
    if (isDecodedFrom(folder))
        return m_image;
    if (m_decoding && m_decodingFolder == folder
        && (m_decodingHref.isSharedWith(m_href) || m_decodingHref == m_href)) {
        // The decoding under way is the one wanted: its result, not a second one.
        m_decoding->disconnect();
        m_decoding->waitForFinished();
        const QImage decoded = m_decoding->result();
        m_decoding.reset();
        setDecoded(decoded, m_href, folder);
        return m_image;
    }
    if (isEmbedded()) {
        setDecoded(decodeShownPicture({ m_href, base64Start(m_href), QString() }), m_href, folder);
        return m_image;
    }
    // A file that is missing (or may not be read) keeps the bitmap shown so
    // far; one that does not decode leaves none.
    const QString path = resolvedFilePath();
    setDecoded(path.isEmpty() ? m_image : decodeShownPicture({ QString(), -1, path }), m_href,
               folder);
    return m_image;
}

const QImage *CSVGElementImage::imageIfDecoded()
{
    const QString folder = currentFolder();
    if (isDecodedFrom(folder))
        return &m_image;
    if (m_decoding && m_decodingFolder == folder
        && (m_decodingHref.isSharedWith(m_href) || m_decodingHref == m_href))
        return nullptr;
    PictureSource source;
    if (isEmbedded()) {
        source.href = m_href;
        source.base64At = base64Start(m_href);
    } else {
        source.path = resolvedFilePath();
        if (source.path.isEmpty()) {
            setDecoded(m_image, m_href, folder);
            return &m_image;
        }
    }
    // A decoding of an older reference is left to end by itself.
    m_decoding = std::make_unique<QFutureWatcher<QImage>>();
    m_decodingHref = m_href;
    m_decodingFolder = folder;
    QFutureWatcher<QImage> *watcher = m_decoding.get();
    connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher] {
        if (m_decoding.get() != watcher)
            return;
        const QImage decoded = watcher->result();
        m_decoding.release()->deleteLater();
        setDecoded(decoded, m_decodingHref, m_decodingFolder);
        announcePicture();
    });
    watcher->setFuture(QtConcurrent::run([source] { return decodeShownPicture(source); }));
    return nullptr;
}

void CSVGElementImage::announcePicture()
{
    const CSVGDocument *doc = document();
    const CSVGElement *root = doc ? doc->getRootElement() : nullptr;
    CSVGElement *piece = this;
    while (piece->parent() && piece->parent() != root)
        piece = piece->parent();
    piece->emitChanged();
}

void CSVGElementImage::buildPath()
{
    setLocalBounds(CSVGRect(m_x, m_y, m_width, m_height));
}

bool CSVGElementImage::isEmbedded() const
{
    return m_href.contains(QLatin1String("data:image"))
        || m_href.contains(QLatin1String("data:metafile"));
}

QString CSVGElementImage::base64Data() const
{
    if (!isEmbedded())
        return QString();
    const int at = base64Start(m_href);
    return at < 0 ? QString() : m_href.mid(at);
}

QString CSVGElementImage::resolvedFilePath() const
{
    if (m_href.isEmpty() || isEmbedded())
        return QString();
    const QString folder = designFolder(document());
    if (folder.isEmpty())
        return QString();
    const QDir dir(folder);
    const QString base = dir.canonicalPath();
    if (base.isEmpty())
        return QString();
    // An absolute reference counts only when it lies inside the folder too.
    const QFileInfo file(QDir::isAbsolutePath(m_href) ? m_href : dir.filePath(m_href));
    if (!file.isFile())
        return QString();
    // Canonical forms: ".." and links are resolved before the check.
    const QString path = file.canonicalFilePath();
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return path.startsWith(prefix) ? path : QString();
}
