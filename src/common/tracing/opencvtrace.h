#pragma once

#include <QImage>
#include <QObject>
#include <QPolygon>
#include <QString>

namespace Corvane {

// The most pixels a straightened picture may have. On its way to the outlines
// a picture is held several times over (decoded, converted, masked, traced),
// about ten bytes per pixel at the peak, so this keeps the road near 1 GB.
constexpr qint64 kMaxTracePixels = 100'000'000;

// Whether a straightened picture of that many pixels may be traced.
bool fitsTracing(double widthPx, double heightPx);

// Finds the marked sheet in a photo and straightens it by a perspective warp.
class OpenCVTrace : public QObject
{
    Q_OBJECT
public:
    explicit OpenCVTrace(QObject *parent = nullptr);
    ~OpenCVTrace() override;

    // Why the last call gave no result (or only the whole image).
    enum class Failure { None, Unreadable, OutOfMemory, Unwritable, Refused };
    Failure failure() const { return m_failure; }

    // The largest convex quadrilateral that covers a tenth of the image or
    // more, as four points: top-left, bottom-left, bottom-right, top-right.
    // widthCm and heightCm receive its longer horizontal and vertical sides in
    // centimetres (pixels x 100 / dots per metre). Without such a quadrilateral
    // the whole image is returned (right and bottom at width - 1, height - 1).
    // A large picture is searched on a copy reduced to kMarkSearchSide pixels.
    QPolygon getPerspectiveRectFromMark(const QString &imagePath, double &widthCm,
                                        double &heightCm);
    // The same on a picture already read, at its dots per metre.
    QPolygon getPerspectiveRectFromMark(const QImage &picture, double &widthCm, double &heightCm);
    static constexpr int kMarkSearchSide = 1200;

    // Warps the quad (in the order above) to an image of widthPx x heightPx and
    // writes it as a new file in outputFolder() with the source's suffix and
    // dots per metre. Empty text for a size below one pixel or beyond
    // fitsTracing, a quad without four points, an unreadable source, a failed
    // write or too little memory; failure() tells which.
    QString doPerspective(const QString &imagePath, const QPolygon &quad, double widthPx,
                          double heightPx);
    // The same from a picture already read, written with the suffix given.
    QString doPerspective(const QImage &source, const QString &suffix, const QPolygon &quad,
                          double widthPx, double heightPx);

    // Where doPerspective writes; the system's temporary folder unless set.
    // The caller owns the files written there.
    void setOutputFolder(const QString &folder) { m_outputFolder = folder; }
    QString outputFolder() const;

private:
    QString m_outputFolder;
    Failure m_failure = Failure::None;
};

} // namespace Corvane
