#pragma once

// A clip for tests of the main window: three seconds of 640x360 H.264 at 25
// frames a second with a start timecode of 10:00:00:00, made by ffmpeg in
// `folder`, and its live clip with that timecode range.

#include "../assets/assetsfixture.h"

#include "assets/clip.h"
#include "player/player_testsupport.h"

namespace WindowTest {

//! The live clip, or a null pointer when ffmpeg could not make the file.
inline Kelm::ClipPtr timecodedClip(const QString &folder, const QString &file, int id, const QString &name)
{
    const QString path = PlayerTestSupport::makeClip(
        folder, file, QStringLiteral("640x360"), QStringLiteral("25"), 75,
        { QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
          QStringLiteral("-timecode"), QStringLiteral("10:00:00:00") });
    if (path.isEmpty())
        return {};
    Kelm::ClipData record = clipWithVideo(id, name, path);
    record.video().first().setTimecodeEnd(Media::Timecode(10, 0, 2, 24, pal));
    record.clearModified();
    return Kelm::Clip::fromData(record);
}

} // namespace WindowTest
