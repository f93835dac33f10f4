#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

class PlotCut;

// What the cut dialog's preview shows: the pixel size, the canvas, the frames
// (a red line at the end of each, numbered; none when frameLength is 0) and
// whether the end marks of "Automatically Cut-off" are shown.
struct PlotPreviewOptions
{
    QSize size;
    QRectF canvas;
    int marks = 0;
    int frames = 0;
    double frameLength = 0.0;
    bool endMarks = false;

    // The same options paint the same picture from the same cut.
    friend bool operator==(const PlotPreviewOptions &a, const PlotPreviewOptions &b)
    {
        return a.size == b.size && a.canvas == b.canvas && a.marks == b.marks
            && a.frames == b.frames && a.frameLength == b.frameLength && a.endMarks == b.endMarks;
    }
};

// The preview painted from the dialog's cut, as renderSvgPreview paints the
// cut's plot text: the pieces as one group on a white page, with the end
// marks the cut adds. Null when the work running it was cancelled
// (Cancellation).
QImage paintPlotPreview(const PlotCut &cut, const PlotPreviewOptions &options);

// The picture in 8-bit indexed form (a quarter of the bytes) when it is
// opaque and holds 256 colours or fewer, each pixel the colour it was: a cut
// drawn without smoothing holds a handful. Otherwise the picture as it is.
// Shown through QPixmap::fromImage(..., Qt::NoFormatConversion) it paints the
// same pixels.
QImage compactPicture(QImage picture);
