#pragma once

#include "util/rational.h"

#include <QByteArray>
#include <QImage>

namespace Util {

//! The PNG image in the bytes; a null image (with a warning and a dump of the
//! first bytes) when they do not decode.
QImage imageFromData(const QByteArray &bytes);
QByteArray imageToPng(const QImage &image);
//! The image itself when it fits 177 x 177; else scaled to fit, keeping its
//! aspect ratio.
QImage scaledImage(const QImage &image);
//! The image itself when it fits a box 177 pixels wide and as high as the
//! aspect ratio (width part / height part) makes it; else stretched to the box.
QImage scaledImageToSection(const QImage &image, const Rational &aspectRatio);

} // namespace Util
