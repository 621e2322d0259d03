/*
 * Opens the media with a reader and copies what it reports into one ClipInfo. If opening fails,
 * the result carries the problem text and no tracks. All of it is local to the call, so generator
 * threads share no state here.
 */
#include "assets/readerinformationprovider.h"

#include "media/reader/framestream.h"
#include "media/reader/reader.h"
#include "media/reader/readnotes.h"

#include <QDebug>

namespace Kelm {

Media::ClipInfo ReaderInformationProvider::information(const Media::OpenSpec &spec, bool full)
{
    Q_UNUSED(full); // the framework's readers always index the whole file
    Media::ClipInfo info;
    // Made before the reader, so that it exists while the file is opened; its text is taken again
    // at the end to include what came up later.
    const Media::ReadNotes notes;
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    const bool read = reader->initialize();
    info.problem = notes.text();
    if (!read) {
        qWarning() << "ReaderInformationProvider::information - cannot read" << spec.primary().toString();
        return info;
    }
    Media::FrameStream *stream = reader->frameStream();
    if (stream) {
        info.rate = stream->frameRate();
        // Counts come from the file: a negative one describes nothing.
        info.duration = qMax(0, stream->frameCount());
        info.start = stream->startFrame() >= 0 ? stream->startFrame() : -1;
    }
    const Media::Timecode start = reader->startTimecode();
    // Replaces the stream's start frame only at an equal rate, since frame numbers of different
    // rates do not compare. At 25 frames a second, 01:00:00:00 gives 90000.
    if (start.isValid() && start.frameRate() == info.rate)
        info.start = int(qBound<qint64>(0, start.frames(), INT_MAX));
    if (const auto video = reader->videoTrack())
        info.videoTracks.append(*video);
    info.audioTracks = reader->audioTracks();
    info.dataTracks = reader->dataTracks();
    info.thumbnail = reader->image();
    if (!reader->clipName().isEmpty())
        info.clipName = reader->clipName();
    if (!reader->comment().isEmpty())
        info.comment = reader->comment();
    if (!reader->sourceName().isEmpty())
        info.tapeName = reader->sourceName();
    info.created = reader->creationDate();
    info.modified = reader->modificationDate();
    info.problem = notes.text();
    return info;
}

} // namespace Kelm
