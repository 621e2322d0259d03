#pragma once

#include <QImage>
#include <QString>

namespace Media {

//! The first frame or layer of a still image that Qt's image reader cannot
//! open, decoded in-process by the FFmpeg image decoders (JPEG 2000, the
//! TIFF, BMP and PNG variants Qt lacks, ...); an empty image on failure.
//! Nothing outside the process is run.
QImage loadImageWithConverter(const QString &path);

} // namespace Media
