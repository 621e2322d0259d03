/*
 * Supplies the defaulted constructor and virtual destructor of an otherwise abstract interface.
 */
#include "media/reader/picturestream.h"

namespace Media {

PictureStream::PictureStream() = default;

PictureStream::~PictureStream() = default;

} // namespace Media
