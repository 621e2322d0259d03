/*
 * Opens a QuickTime or MP4 file and answers for the clip as a whole by passing questions to its
 * streams and its reader. initialize opens the device, parses the file unless setReader has
 * already supplied a reader, builds the video, sound and caption streams in that order, and then
 * derives the frame rate and start timecode. The first video stream speaks for the clip in frame
 * counts, position, key frames and timing, while seek moves all streams together. Streams use the
 * device and the reader's tracks through plain pointers, which dictates the order of creation and
 * destruction.
 */
#include "media/reader/mov/movcontainer.h"

#include "media/reader/containerchoice.h"
#include "media/reader/mov/audiotrack.h"
#include "media/reader/mov/captiontrack.h"
#include "media/reader/mov/movaudiostream.h"
#include "media/reader/mov/movdatastream.h"
#include "media/reader/mov/movieheader.h"
#include "media/reader/mov/movreader.h"
#include "media/reader/mov/movvideostream.h"
#include "media/reader/mov/movxdcamexxml.h"
#include "media/reader/mov/timecodetrack.h"
#include "media/reader/mov/videotrack.h"
#include "media/reader/urlopener.h"
#include "media/samplecadence.h"
#include "util/filetype.h"
#include "util/timer.h"

#include <QDebug>
#include <QIODevice>

namespace Media {

MovContainer::MovContainer(const OpenSpec &spec)
    : Container(spec)
{
}

MovContainer::~MovContainer()
{
    // The streams read the device and the reader's tracks: they go first.
    m_audioStreams.clear();
    m_videoStreams.clear();
    m_dataStreams.clear();
    m_reader.reset();
    m_device.reset();
}

bool MovContainer::refreshIndex(const std::any &index)
{
    // The pointer form of any_cast gives null for a foreign type instead of throwing. A matching
    // type that holds a null reader passes here and is turned down by setReader.
    const auto *reader = std::any_cast<std::shared_ptr<Mov::Reader>>(&index);
    if (!reader) {
        qWarning() << "MovContainer::refreshIndex: not a QuickTime index";
        return false;
    }
    return setReader(*reader);
}

// Before initialize there are no streams to move, so the reader is just kept and initialize uses
// it instead of parsing. Afterwards the streams are pointed at the new tracks, while the frame
// rate and start timecode stay as first found.
bool MovContainer::setReader(std::shared_ptr<Mov::Reader> reader)
{
    if (!reader)
        return false;
    if (m_reader) {
        const QList<Mov::VideoTrack *> video = reader->videoTracks();
        if (size_t(video.size()) == m_videoStreams.size()) {
            for (size_t i = 0; i < m_videoStreams.size(); ++i)
                m_videoStreams[i]->setTrack(video.at(int(i)));
        }
        const QList<Mov::AudioTrack *> audio = reader->audioTracks();
        if (size_t(audio.size()) == m_audioStreams.size()) {
            for (size_t i = 0; i < m_audioStreams.size(); ++i)
                m_audioStreams[i]->setTrack(audio.at(int(i)));
        }
        const QList<Mov::CaptionTrack *> captions = reader->captionTracks();
        if (size_t(captions.size()) == m_dataStreams.size()) {
            for (size_t i = 0; i < m_dataStreams.size(); ++i)
                m_dataStreams[i]->setTrack(captions.at(int(i)));
        }
    }
    // This follows the loops because the assignment can free the old reader, whose tracks the
    // streams were using until then.
    m_reader = std::move(reader);
    return true;
}

bool MovContainer::initialize()
{
    // The device comes first, since the reader and the streams are all built on its plain pointer.
    m_device = UrlOpener::openUrl(m_spec.primary());
    if (!m_device) {
        qWarning() << "MovContainer::initialize: cannot open" << m_spec.primary();
        return false;
    }
    if (!m_reader) {
        Timer timer(QStringLiteral("mov read"));
        m_reader = std::make_shared<Mov::Reader>(m_device.get());
    }
    // Without a movie atom nothing says what the bytes are: an empty clip
    // would hide a file cut short or one that is not QuickTime at all.
    if (!m_reader->movieHeader()) {
        qWarning() << "MovContainer::initialize: no movie atom (moov) in" << m_spec.primary().toString();
        return false;
    }
    if (m_reader->refused()) {
        qWarning() << "MovContainer::initialize: refused" << m_spec.primary().toString();
        return false;
    }
    for (Mov::VideoTrack *track : m_reader->videoTracks()) {
        auto stream = std::make_unique<MovVideoStream>(m_device.get(), track);
        // The settings go in ahead of initialize so that they already hold while the stream sets
        // itself up. A single video track that cannot be read fails the whole clip.
        stream->setAllowUnsafe(m_allowUnsafeEncodings);
        stream->setLocation(TrackLocation(m_spec.primary(), track->trackIndex()));
        stream->setBitDepth(m_bitDepth);
        if (!stream->initialize()) {
            qWarning() << "MovContainer::initialize: video track" << track->trackIndex() << "cannot be read";
            return false;
        }
        m_videoStreams.push_back(std::move(stream));
    }
    // The clip starts at its first picture: sound is laid against it.
    const MovVideoStream *video = firstVideo();
    // The result is in seconds: a delay of 1001 at a time scale of 30000 gives about 0.033.
    // Without video, or with a time scale of 0 that cannot be divided by, sound is laid against 0.
    const Mov::VideoTrack *picture = video ? video->track() : nullptr;
    const double pictureStart = picture && picture->mediaTimeScale() > 0
                                    ? double(picture->delay()) / double(picture->mediaTimeScale())
                                    : 0;
    for (Mov::AudioTrack *track : m_reader->audioTracks()) {
        auto stream = std::make_unique<MovAudioStream>(m_device.get(), track, pictureStart);
        stream->setLocation(TrackLocation(m_spec.primary(), track->trackIndex()));
        m_audioStreams.push_back(std::move(stream));
    }
    for (Mov::CaptionTrack *track : m_reader->captionTracks()) {
        auto stream = std::make_unique<MovDataStream>(m_device.get(), track);
        stream->setLocation(TrackLocation(m_spec.primary(), track->trackIndex()));
        m_dataStreams.push_back(std::move(stream));
    }
    // It needs the first video stream and the open device, so it runs once the streams exist.
    findRateAndTimecode();
    return true;
}

// Tries three sources in turn, and the first that gives a valid rate ends the search: a timecode
// track, the XML, then the video track alone. Without video nothing is set, and both rate and
// start timecode keep their defaults.
void MovContainer::findRateAndTimecode()
{
    const MovVideoStream *video = firstVideo();
    if (!video)
        return;
    const FrameRate rate = video->frameRate();
    if (!m_frameRate.isValid() && !m_reader->timecodeTracks().isEmpty()) {
        const Mov::TimecodeTrack *timecode = m_reader->timecodeTracks().first();
        // The timecode track contributes only the drop-frame flag; numerator and denominator stay
        // those of the picture. The start frame can be turned into a timecode only once this rate
        // is known.
        m_frameRate = FrameRate(rate.numerator(), rate.denominator(), timecode->isDropFrame());
        if (m_frameRate.isValid())
            m_startTimecode = Timecode::fromFrames(timecode->startFrame(m_device.get(), 0), m_frameRate);
    }
    if (!m_frameRate.isValid() && !m_reader->xml().isEmpty()) {
        const MovXdcamExXml xml(m_reader->xml());
        const Timecode start = xml.startTimecode();
        const FrameRate xmlRate = start.frameRate();
        // The XML is believed only if its rate equals the track's in both terms: a 25/1 start
        // timecode on a 50/1 track is passed over, and the last step below decides.
        if (!start.isNull() && xmlRate.numerator() == rate.numerator() && xmlRate.denominator() == rate.denominator()) {
            m_frameRate = xmlRate;
            m_startTimecode = start;
        } else {
            qWarning() << "MovContainer:"
                       << "rate from xml" << xmlRate << "didn't match track rate" << rate;
        }
    }
    if (!m_frameRate.isValid()) {
        // With no other source, drop-frame is assumed for 30000/1001 and 60000/1001 only;
        // 24000/1001 and 30/1 count without dropping. The start timecode keeps its default value.
        const bool drop = (rate.numerator() == 30000 || rate.numerator() == 60000) && rate.denominator() == 1001;
        m_frameRate = FrameRate(rate.numerator(), rate.denominator(), drop);
    }
}

MovVideoStream *MovContainer::firstVideo() const
{
    return m_videoStreams.empty() ? nullptr : m_videoStreams.front().get();
}

int MovContainer::videoStreamCount() const
{
    return int(m_videoStreams.size());
}

int MovContainer::audioStreamCount() const
{
    return int(m_audioStreams.size());
}

int MovContainer::dataStreamCount() const
{
    return int(m_dataStreams.size());
}

VideoStream *MovContainer::videoStream(int index)
{
    // The sign is tested before the cast, which would turn -1 into a huge index. The container
    // keeps ownership of the stream it hands out.
    return index >= 0 && size_t(index) < m_videoStreams.size() ? m_videoStreams[size_t(index)].get() : nullptr;
}

AudioStream *MovContainer::audioStream(int index)
{
    return index >= 0 && size_t(index) < m_audioStreams.size() ? m_audioStreams[size_t(index)].get() : nullptr;
}

DataStream *MovContainer::dataStream(int index)
{
    return index >= 0 && size_t(index) < m_dataStreams.size() ? m_dataStreams[size_t(index)].get() : nullptr;
}

// Without video the clip answers as an empty one.
int MovContainer::frameCount() const
{
    const MovVideoStream *video = firstVideo();
    return video ? video->frameCount() : 0;
}

int MovContainer::pos() const
{
    const MovVideoStream *video = firstVideo();
    // The stream counts in 64 bits; a larger position is held at the highest int instead of
    // wrapping to a negative one.
    return video ? int(qMin<qint64>(video->position(), std::numeric_limits<int>::max())) : 0;
}

bool MovContainer::seek(int frame)
{
    bool ok = true;
    // The seek stands left of the && so that it runs even after an earlier stream has failed.
    // Otherwise the remaining streams would stay at the old frame.
    for (const auto &video : m_videoStreams)
        ok = video->seek(frame) && ok;
    // Frames before the video's start are decoded and never shown: they
    // have no sound or data of their own.
    const int shown = qMax(0, frame);
    for (const auto &audio : m_audioStreams) {
        const SampleCadence cadence(m_frameRate, audio->sampleRate());
        // Sound may be shorter than the picture: a frame beyond its end puts the stream at its
        // end. For frame -2 the video goes to -2, while sound and data go to frame 0.
        const qint64 sample = qMin(cadence.firstSampleOfFrame(shown), audio->frameCount());
        ok = audio->seek(sample) && ok;
    }
    for (const auto &data : m_dataStreams)
        ok = data->seek(shown) && ok;
    return ok;
}

// Moves the sound alone, to a position in samples; video and data streams stay where they are.
bool MovContainer::seekAudio(qint64 position)
{
    bool ok = true;
    for (const auto &audio : m_audioStreams)
        ok = audio->seek(qMin(position, audio->frameCount())) && ok;
    return ok;
}

Encoding MovContainer::encoding() const
{
    const MovVideoStream *video = firstVideo();
    return video ? video->encoding() : Encoding();
}

AudioEncoding MovContainer::audioEncoding() const
{
    return m_audioStreams.empty() ? AudioEncoding() : m_audioStreams.front()->encoding();
}

ColorTable MovContainer::colorTable() const
{
    const MovVideoStream *video = firstVideo();
    // The stream can be there without a track, so both are checked before the table is asked for.
    return video && video->track() ? video->track()->colorTable() : ColorTable();
}

FrameRate MovContainer::frameRateAt(const int &frame) const
{
    const MovVideoStream *video = firstVideo();
    return video && video->track() ? video->track()->frameRateOfSample(frame) : FrameRate();
}

FrameRate MovContainer::frameRate() const
{
    return m_frameRate;
}

QString MovContainer::clipName() const
{
    // The reader exists only after initialize or setReader, so the descriptive answers are empty
    // before that.
    return m_reader ? m_reader->title() : QString();
}

QString MovContainer::sourceName() const
{
    return m_reader ? m_reader->trackText() : QString();
}

QString MovContainer::comment() const
{
    return m_reader ? m_reader->comment() : QString();
}

QDateTime MovContainer::creationDate() const
{
    return m_reader ? m_reader->creationTime() : QDateTime();
}

QDateTime MovContainer::modificationDate() const
{
    return m_reader ? m_reader->modificationTime() : QDateTime();
}

Timecode MovContainer::startTimecode() const
{
    return m_startTimecode;
}

std::optional<AspectRatio> MovContainer::displayAspectRatio() const
{
    // This asks the reader and not a stream, so it works as soon as a reader is set. Without a
    // video track the result holds a default AspectRatio and is not nullopt.
    if (m_reader && !m_reader->videoTracks().isEmpty())
        return m_reader->videoTracks().first()->displayAspectRatio();
    return AspectRatio();
}

std::optional<int> MovContainer::gopStartToDecode(int frame) const
{
    const MovVideoStream *video = firstVideo();
    if (!video)
        return std::nullopt;
    // A missing video gives nullopt, whereas the two methods below hand the given frame back
    // unchanged.
    return video->gopStartToDecode(frame, m_approximateGopStart);
}

int MovContainer::gopStartAtOrAfter(int frame) const
{
    const MovVideoStream *video = firstVideo();
    return video ? video->gopStartAtOrAfter(frame) : frame;
}

int MovContainer::firstDecodedFrame(int groupStart) const
{
    const MovVideoStream *video = firstVideo();
    return video ? video->firstDecodedFrame(groupStart) : groupStart;
}

bool MovContainer::hasVariableFrameRate() const
{
    const MovVideoStream *video = firstVideo();
    // True implies that there is a video stream. averageFrameRate, frameToTime and timeToFrame
    // rely on this when they use firstVideo() without a check of their own.
    return video && video->hasVariableDurations();
}

FrameRate MovContainer::averageFrameRate() const
{
    return hasVariableFrameRate() ? firstVideo()->timingFrameRate() : Container::averageFrameRate();
}

qint64 MovContainer::frameToTime(int frame) const
{
    return hasVariableFrameRate() ? firstVideo()->frameToTime(frame) : Container::frameToTime(frame);
}

int MovContainer::timeToFrame(qint64 time) const
{
    if (!hasVariableFrameRate())
        return Container::timeToFrame(time);
    const qint64 frame = firstVideo()->timeToFrame(time);
    // Times before the clip give frame 0, and results too large for an int are held at its
    // maximum.
    return int(qBound<qint64>(0, frame, std::numeric_limits<int>::max()));
}

void registerMovContainer()
{
    // Both file types share one maker, so they differ only in what the reader finds in the file.
    const ContainerChoice::Maker maker = [](const OpenSpec &spec) { return std::make_unique<MovContainer>(spec); };
    ContainerChoice::registerMaker(Util::FileType::mov(), maker);
    ContainerChoice::registerMaker(Util::FileType::mp4(), maker);
}

} // namespace Media
