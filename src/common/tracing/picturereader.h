#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Corvane {

// Reads a raster picture for tracing, the same way wherever it is read:
// - the format is decided by the content, never by the file name, and
//   vector formats (which would be drawn, not read) are refused;
// - a camera's orientation tag is applied, so the picture stands upright;
// - its dots per metre are what the file states, or 96 dots per inch when it
//   states none. Qt fills a missing resolution in from the screen, which would
//   make the traced size depend on the display.
// A null image when the file cannot be read. format receives the format read.
QImage readPicture(const QString &path, QByteArray *format = nullptr);

// Dots per metre that count: 0 or less (missing or broken resolution data)
// counts as 96 dots per inch.
int effectiveDotsPerMeter(int dotsPerMeter);

} // namespace Corvane
