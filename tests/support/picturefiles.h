#pragma once

#include <QImage>
#include <QString>

namespace ZorbixTest {

// Picture files as cameras and other programs write them, which Qt's writers
// do not: each returns false when the file could not be written.

// A JPEG whose EXIF orientation tag says how to turn the stored pixels
// (6: turn them a quarter clockwise to stand upright).
bool writeJpegWithOrientation(const QImage &image, const QString &path, int orientation);

// A phone photo: 40 x 30 pixels at 150 dpi, dark on its left quarter, stored
// on its side with orientation 6; upright it is 30 x 40, dark on top.
bool writeSidewaysPhoto(const QString &path);

// A JPEG whose JFIF header states no resolution (density unit 0).
bool writeJpegWithoutResolution(const QImage &image, const QString &path);

// A PNG without a pHYs chunk, that is without a resolution.
bool writePngWithoutResolution(const QImage &image, const QString &path);

} // namespace ZorbixTest
