#pragma once

#include <QImage>
#include <QString>

namespace Media {

//! The first frame or layer of a still image that Qt's image reader cannot
//! open (JPEG 2000, layered or exotic TIFF, ...), flattened onto the
//! converter's background by ImageMagick's command-line converter run as a
//! separate program: a decoder that crashes or hangs on a damaged file takes
//! down only that program, and a run is bounded in time. An empty image on
//! failure.
QImage loadImageWithConverter(const QString &path);

} // namespace Media
