/*
 * Defines the virtual destructor that lets clips be destroyed through this interface.
 */
#include "media/reader/raw/camerarawclip.h"

namespace Media {

CameraRawClip::~CameraRawClip() = default;

} // namespace Media
