#pragma once

#include "media/reader/imagefileinfo.h"

#include <QString>

class QIODevice;

namespace Cineon {

//! Reads one DPX or Cineon file into an info (type, encoding, picture and,
//! for DPX, timecode); the null info for a file that cannot be opened, is
//! neither format or that the readers refuse.
Media::ImageFileInfo loadImageFile(const QString &path);
//! The same from an open, seekable device.
Media::ImageFileInfo loadImage(QIODevice &device);

} // namespace Cineon
