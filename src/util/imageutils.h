#pragma once

#include "util/rational.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace Util {

//! The largest a picture from a server or a card is shown (thumbnails,
//! card icons): such a picture is decoded and kept no larger.
QSize shownPictureBox();
//! The most pixels a picture from outside may declare; a larger one is refused
//! before it is decoded.
constexpr qint64 MaxDeclaredPixels = qint64(1) << 25;
//! The bound for a picture shown whole or large (a still of a clip, an image
//! asset's original file), as the external converter bounds it.
constexpr qint64 MaxStillPixels = qint64(1) << 28;

//! The one way a picture from outside (a server's reply, a file on a card or
//! a disk) is decoded: its declared size is read first, a picture declaring
//! none or more than MaxDeclaredPixels is refused, and one larger than `fit`
//! is decoded straight to the size that fits it (aspect ratio kept); an
//! invalid `fit` keeps the declared size. `format` as QImageReader takes it
//! (null: found from the data). A null image with a warning naming `what`
//! when the data is refused or does not decode.
//! `maxPixels` raises the bound for a picture shown whole (a still of a clip).
QImage readPicture(QIODevice *device, const QSize &fit, const char *format = nullptr,
                   const QString &what = QString(), qint64 maxPixels = MaxDeclaredPixels);
QImage pictureFromData(const QByteArray &bytes, const QSize &fit, const char *format = nullptr);
QImage pictureFromFile(const QString &path, const QSize &fit, const char *format = nullptr,
                       qint64 maxPixels = MaxDeclaredPixels);

//! The PNG image in the bytes, a thumbnail no larger than shownPictureBox; a
//! null image (with a warning and a dump of the first bytes) when they do not
//! decode or declare a size out of bounds.
QImage imageFromData(const QByteArray &bytes);
QByteArray imageToPng(const QImage &image);
//! The image itself when it fits 177 x 177; else scaled to fit, keeping its
//! aspect ratio.
QImage scaledImage(const QImage &image);
//! The image itself when it fits a box 177 pixels wide and as high as the
//! aspect ratio (width part / height part) makes it; else stretched to the box.
QImage scaledImageToSection(const QImage &image, const Rational &aspectRatio);

} // namespace Util
