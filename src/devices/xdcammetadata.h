#pragma once

#include "media/clipinfo.h"
#include "media/timecode.h"

#include <QString>

//! The non-realtime metadata file that XDCAM discs and cards keep beside each clip.
namespace XDCam {

//! One video track and one mono audio track per channel, named by the clip's
//! own file; an empty record when the metadata file does not read.
Media::ClipInfo readClipMetaData(const QString &metaDataFile, const QString &clipPath);
//! "Thmbnl/<base>T01.jpg" beside a clip folder named "Clip"; empty otherwise.
QString thumbnailFile(const QString &clipPath);
//! The start timecode's frame fields corrected as the change table says;
//! -1 when the value does not hold a timecode.
Media::Timecode startTimecode(const QString &value, int tcFps, bool halfStep, const Media::FrameRate &rate);

} // namespace XDCam
