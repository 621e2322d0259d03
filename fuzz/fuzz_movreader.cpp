// fuzz-libs: kelm_media_reader_mov kelm_media_reader
// Reads arbitrary bytes as a QuickTime or MP4 file (atoms, movie and
// compressed movie headers, tracks, edit lists, sample tables, fragments,
// user data) and asks every track for the byte ranges, times and sync flags
// of its first and last frames, as the players and the byte index do.
#include "media/reader/mov/audiotrack.h"
#include "media/reader/mov/captiontrack.h"
#include "media/reader/mov/movreader.h"
#include "media/reader/mov/sampletable.h"
#include "media/reader/mov/timecodetrack.h"
#include "media/reader/mov/videotrack.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>

namespace {

// Frames asked at each end of a track: enough to cross chunks and runs
// without making a large table slow.
constexpr qint64 FramesAtEachEnd = 32;

void askTrack(const Mov::Track &track, QIODevice *device)
{
    const qint64 frames = track.frameCount();
    for (qint64 i = 0; i < FramesAtEachEnd * 2; ++i) {
        const qint64 frame = i < FramesAtEachEnd ? i : frames - (i - FramesAtEachEnd);
        if (frame < 0)
            continue;
        track.rangeOfFrame(frame);
        qint64 obtained = 0;
        track.rangeOfFrames(frame, 1000, obtained);
        if (const std::optional<qint64> sample = track.sampleOfFrame(frame)) {
            const Mov::SampleTable &table = track.sampleTable();
            table.durationOf(*sample);
            table.timeOf(*sample);
            table.isSync(*sample);
            if (table.hasCompositionOffsets())
                table.compositionOffsetOf(*sample);
        }
    }
    track.sampleTable().earliestPresentation();
    if (track.isVideo()) {
        const auto &video = static_cast<const Mov::VideoTrack &>(track);
        video.displayAspectRatio();
        video.getOrientation();
        video.frameRate();
        for (qint64 frame = 0; frame < qMin(frames, FramesAtEachEnd); ++frame) {
            video.frameSyncType(frame);
            if (video.hasCompositionOffsets())
                video.displayDelta(frame);
        }
    } else if (track.isAudio()) {
        const auto &audio = static_cast<const Mov::AudioTrack &>(track);
        const qint64 audioFrames = audio.audioFrameCount();
        audio.rangeOfAudioFrame(0);
        audio.rangeOfAudioFrame(audioFrames > 0 ? audioFrames - 1 : 0);
    } else if (track.isTimecode()) {
        static_cast<const Mov::TimecodeTrack &>(track).startFrame(device, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(size));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const Mov::Reader reader(&buffer);
    for (const Mov::Track *track : reader.videoTracks())
        askTrack(*track, &buffer);
    for (const Mov::Track *track : reader.audioTracks())
        askTrack(*track, &buffer);
    for (const Mov::Track *track : reader.timecodeTracks())
        askTrack(*track, &buffer);
    for (const Mov::Track *track : reader.captionTracks())
        askTrack(*track, &buffer);
    reader.title();
    reader.creationTime();
    return 0;
}
