#pragma once

// A clip for tests of the main window: three seconds (or `frames` frames) of
// 640x360 H.264 at 25 frames a second with a start timecode of 10:00:00:00,
// made by ffmpeg in `folder`, and its live clip with that timecode range.

#include "../assets/assetsfixture.h"

#include "assets/clip.h"
#include "player/player_testsupport.h"
#include "player/previewinterface.h"
#include "preview/previewpanel.h"
#include "preview/timelineslider.h"
#include "widgets/imagebutton.h"

#include <QGraphicsView>
#include <QTest>

namespace WindowTest {

//! The live clip, or a null pointer when ffmpeg could not make the file.
inline Kelm::ClipPtr timecodedClip(const QString &folder, const QString &file, int id, const QString &name,
                                   int frames = 75)
{
    QStringList codec{ QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                       QStringLiteral("yuv420p"), QStringLiteral("-timecode"), QStringLiteral("10:00:00:00") };
    // A long clip is only there to play for long: it is made quickly, or a
    // loaded machine spends longer making it than playing it.
    if (frames > 75)
        codec << QStringLiteral("-preset") << QStringLiteral("ultrafast");
    const QString path =
        PlayerTestSupport::makeClip(folder, file, QStringLiteral("640x360"), QStringLiteral("25"), frames, codec);
    if (path.isEmpty())
        return {};
    Kelm::ClipData record = clipWithVideo(id, name, path);
    const Media::Timecode start(10, 0, 0, 0, pal);
    record.video().first().setTimecodeEnd(Media::Timecode::fromFrames(start.frames() + frames - 1, pal));
    record.clearModified();
    return Kelm::Clip::fromData(record);
}

//! A camera clip of `frames` frames at the rate and start label of `start`
//! (`rate` is ffmpeg's text of the same rate), 320x180 H.264 unless a size and
//! the codec's options are given, and its live clip with that timecode range;
//! a null pointer when ffmpeg could not make it.
inline Kelm::ClipPtr cameraClip(const QString &folder, const QString &file, int id, const QString &name,
                                const QString &rate, const Media::Timecode &start, int frames,
                                const QString &size = QStringLiteral("320x180"),
                                QStringList codec = { QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                      QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") })
{
    // ffmpeg's form of a label: a semicolon before the frame at a drop-frame rate.
    const QString label = QString::asprintf("%02d:%02d:%02d%c%02d", start.hours(), start.minutes(), start.seconds(),
                                            start.frameRate().isDropFrame() ? ';' : ':', start.frame());
    codec << QStringLiteral("-timecode") << label;
    const QString path = PlayerTestSupport::makeClip(folder, file, size, rate, frames, codec);
    if (path.isEmpty())
        return {};
    Kelm::ClipData record = clipWithVideo(id, name, path);
    Kelm::VideoEssenceData &video = record.video().first();
    video.setFrameRate(start.frameRate());
    video.setTimecodeStart(start);
    video.setTimecodeEnd(start + (frames - 1));
    record.clearModified();
    return Kelm::Clip::fromData(record);
}

//! The window's timeline slider, or null.
inline TimelineSlider *timelineSlider(QWidget *window)
{
    for (QGraphicsView *view : window->findChildren<QGraphicsView *>()) {
        for (QGraphicsItem *item : view->scene()->items()) {
            if (auto *found = dynamic_cast<TimelineSlider *>(item))
                return found;
        }
    }
    return nullptr;
}

//! Presses play once, as soon as it is enabled, and waits until the slider has
//! passed \a frames; whether it did. The sequence player makes its clip's
//! player on a thread of its own: the press must hold across that hand-over.
inline bool playPast(Logging::Preview *preview, TimelineSlider *slider, int frames)
{
    auto *play = preview->findChild<ImageButton *>(QStringLiteral("play"));
    if (!play || !QTest::qWaitFor([&] { return play->isEnabled(); }, 5000))
        return false;
    QTest::mouseClick(play, Qt::LeftButton);
    return QTest::qWaitFor([&] { return slider->currentFrame() >= frames; }, 20000);
}

} // namespace WindowTest
