#pragma once

// What the archive tests share: a reply body written with a data stream, as
// the QRPC stand-in sends it, and a loaded clip record of 200 frames at 25 fps.

#include "data/clipdata.h"
#include "media/framerate.h"
#include "media/timecode.h"

#include <QByteArray>
#include <QDataStream>

#include <functional>

namespace ZuvTest {

inline QByteArray body(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    write(out);
    return bytes;
}

inline const Media::FrameRate pal(25, 1, false);

//! From 10:00:00:00 to 10:00:08:00.
inline Kelm::ClipData clipOf200Frames(int id)
{
    Kelm::ClipData clip;
    clip.setClipID(id);
    clip.metadata().setClipName(QStringLiteral("clip %1").arg(id));
    clip.asset().setAssetID(id + 3000);
    Kelm::VideoEssenceData video;
    video.setFrameRate(pal);
    video.setTimecodeStart(Media::Timecode(10, 0, 0, 0, pal));
    video.setTimecodeEnd(Media::Timecode(10, 0, 8, 0, pal));
    clip.setVideo({video});
    clip.clearModified();
    return clip;
}

} // namespace ZuvTest
