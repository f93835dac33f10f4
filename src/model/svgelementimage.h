#pragma once

#include "model/svgelementshape.h"

#include <QImage>
#include <QString>

#include <memory>

template<typename T> class QFutureWatcher;

// "image": a bitmap drawn stretched over its placement rectangle (x, y,
// width, height). The reference is an embedded data URI with base64 content
// or a file next to the design. The bitmap is decoded lazily, when it is
// first asked for, and again only after the reference changed; geometry
// never needs it. The outline path stays empty; the local bounds are the
// placement rectangle.
//
// The bitmap is for drawing: a picture larger than ShownPictureSide pixels
// on its longer side is decoded reduced to that, which is as sharp as any
// screen shows it and a fraction of the time and memory. The canvas asks
// with imageIfDecoded(), which decodes off the GUI thread.
//
// Files are read only for designs that came from local disk (the document
// knows their folder): a relative reference is resolved against that folder,
// and a reference that leads outside it (an absolute path elsewhere, "..",
// a link pointing out) is refused. Any other design shows only embedded data.
class CSVGElementImage : public CSVGElementShape
{
    Q_OBJECT

public:
    explicit CSVGElementImage(CSVGDocument *document);

    // The placement rectangle grown by the "stroke-width" of the style
    // contains the point mapped into own coordinates; id receives this
    // element's id.
    bool hitTest(const QPointF &point, QString &id) override;
    // Only while the geometry is dirty: the bounds from the placement.
    void updateGeometry() override;
    // Local bounds := the placement rectangle.
    void buildPath() override;

    // The base64 text after the first "base64," when href holds an embedded
    // image ("data:image" or "data:metafile"); empty otherwise.
    QString base64Data() const;
    // Whether href is embedded data rather than a file reference.
    bool isEmbedded() const;
    // The file href names as a canonical path inside the design's folder;
    // empty when the design has no folder, the file does not exist or lies
    // outside the folder.
    QString resolvedFilePath() const;

    double x() const { return m_x; }
    double y() const { return m_y; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    QString href() const { return m_href; }
    // The bitmap for drawing, decoded now when the reference changed since
    // the last decoding; null when decoding failed.
    const QImage &image();
    // The same once it is decoded; until then null, while it is decoded on a
    // worker thread, after which the top-level piece holding the picture
    // emits changed() so that the canvas draws it.
    const QImage *imageIfDecoded();
    // The longest side of the bitmap for drawing, in pixels.
    static constexpr int ShownPictureSide = 4096;

    ~CSVGElementImage() override;

protected:
    // The inherited names plus "x", "y", "width" and "height", always.
    void addAttributeNames(CSVGNameSet &names) const override;

private:
    // "x", "y", "width", "height" (lengths) and "xlink:href" (text).
    bool storeField(const QString &name, const QString &value) override;
    // The folder a file reference is found in now; empty for embedded data.
    QString currentFolder() const;
    bool isDecodedFrom(const QString &folder) const;
    void setDecoded(const QImage &image, const QString &href, const QString &folder);
    // Tells the canvas that the piece holding the picture looks different.
    void announcePicture();

    double m_x = 0.0;
    double m_y = 0.0;
    double m_width = 0.0;
    double m_height = 0.0;
    QString m_href;
    QImage m_image;
    // What m_image was decoded from.
    bool m_decoded = false;
    QString m_decodedHref;
    QString m_decodedFolder;
    // A decoding under way, and what it decodes.
    std::unique_ptr<QFutureWatcher<QImage>> m_decoding;
    QString m_decodingHref;
    QString m_decodingFolder;
};

// The bitmap in base64 text (Latin-1), its format detected from the decoded
// bytes; a null image when the text does not decode to an image, or to one
// larger than MaxImagePixels.
QImage decodeBase64Image(const QString &base64);

// Images above this many pixels are not decoded (a few bytes of a hostile
// file could otherwise ask for gigabytes).
constexpr qint64 MaxImagePixels = qint64(1) << 28;
