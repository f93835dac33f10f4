#pragma once

#include <QObject>
#include <QPolygon>
#include <QString>

namespace Corvane {

// Finds the marked sheet in a photo and straightens it by a perspective warp.
class OpenCVTrace : public QObject
{
    Q_OBJECT
public:
    explicit OpenCVTrace(QObject *parent = nullptr);
    ~OpenCVTrace() override;

    // The largest convex quadrilateral that covers a tenth of the image or
    // more, as four points: top-left, bottom-left, bottom-right, top-right.
    // widthCm and heightCm receive its longer horizontal and vertical sides in
    // centimetres (pixels x 100 / dots per metre). Without such a quadrilateral
    // the whole image is returned (right and bottom at width - 1, height - 1).
    QPolygon getPerspectiveRectFromMark(const QString &imagePath, double &widthCm,
                                        double &heightCm);

    // Warps the quad (in the order above) to an image of widthPx x heightPx and
    // writes it as a new file in outputFolder() with the source's suffix and
    // dots per metre. Empty text for a size below one pixel, a quad without four
    // points, an unreadable source or a failed write.
    QString doPerspective(const QString &imagePath, const QPolygon &quad, double widthPx,
                          double heightPx);

    // Where doPerspective writes; the system's temporary folder unless set.
    // The caller owns the files written there.
    void setOutputFolder(const QString &folder) { m_outputFolder = folder; }
    QString outputFolder() const;

private:
    QString m_outputFolder;
};

// Dots per metre that count: 0 or less (missing or broken resolution data)
// counts as 96 dots per inch.
int effectiveDotsPerMeter(int dotsPerMeter);

} // namespace Corvane
