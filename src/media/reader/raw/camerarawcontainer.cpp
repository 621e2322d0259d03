/*
 * Runs a camera-raw clip as a container: initialize has the derived class open the clip and then
 * make its streams, which arrive through addStream. Clip-wide facts such as rate, timecode and
 * metadata are asked of m_clip, while length, position and encodings come from the first stream of
 * the kind. Seeking moves the streams together, with audio placed by sample.
 */
#include "media/reader/raw/camerarawcontainer.h"

#include "media/reader/raw/camerarawaudiostream.h"
#include "media/reader/raw/camerarawclip.h"
#include "media/reader/raw/camerarawvideostream.h"
#include "media/samplecadence.h"
#include "util/rational.h"

#include <QDebug>

namespace Media {

CameraRawContainer::CameraRawContainer(const OpenSpec &spec) : Container(spec) {}

// The streams go before the reader the derived class holds.
CameraRawContainer::~CameraRawContainer() = default;

bool CameraRawContainer::initialize()
{
    const QString path = m_spec.primary().toLocalFile();
    m_clip = openClip(path);
    // makeStreams runs only with an open clip, so both stream lists stay empty after a failed open
    // and the check below catches that too.
    if (m_clip)
        makeStreams();
    // A clip without its library (or that does not open) fails here, so the
    // reader reports it instead of playing an empty clip.
    if (m_videoStreams.empty() && m_audioStreams.empty()) {
        qWarning().noquote() << QStringLiteral("%1: not available: %2 could not be opened (see the messages above)")
                                    .arg(kindName(), path);
        return false;
    }
    return true;
}

void CameraRawContainer::addStream(std::unique_ptr<CameraRawVideoStream> stream)
{
    stream->setLocation(TrackLocation(m_spec.primary(), stream->index()));
    stream->initEncoding();
    m_videoStreams.push_back(std::move(stream));
}

void CameraRawContainer::addStream(std::unique_ptr<CameraRawAudioStream> stream)
{
    // The track number is the list size before the push, so the first audio stream gets 0; setting
    // the location after the push would shift the numbers by one.
    stream->setLocation(TrackLocation(m_spec.primary(), int(m_audioStreams.size())));
    m_audioStreams.push_back(std::move(stream));
}

VideoStream *CameraRawContainer::videoStream(int index)
{
    return index >= 0 && index < videoStreamCount() ? m_videoStreams[size_t(index)].get() : nullptr;
}

AudioStream *CameraRawContainer::audioStream(int index)
{
    return index >= 0 && index < audioStreamCount() ? m_audioStreams[size_t(index)].get() : nullptr;
}

int CameraRawContainer::frameCount() const
{
    return m_videoStreams.empty() ? 0 : m_videoStreams.front()->frameCount();
}

int CameraRawContainer::pos() const
{
    return m_videoStreams.empty() ? 0 : m_videoStreams.front()->nextFrame();
}

bool CameraRawContainer::seek(int frame)
{
    // The range is checked before any stream moves, so a refused frame leaves video and audio
    // where they were.
    if (m_videoStreams.empty() || frame < 0 || frame >= frameCount())
        return false;
    bool accepted = true;
    // The seek stands left of && so that it runs even after an earlier stream has refused;
    // swapped, the remaining streams would stay behind.
    for (const auto &stream : m_videoStreams)
        accepted = stream->seekToFrame(frame) && accepted;
    // Each audio stream has its own sample rate, so the frame is converted per stream: at 25
    // frames per second and 48000 Hz, one frame spans 1920 samples.
    for (const auto &stream : m_audioStreams)
        stream->seekToSample(SampleCadence(frameRate(), stream->sampleRate()).firstSampleOfFrame(frame));
    return accepted;
}

bool CameraRawContainer::seekAudio(qint64 position)
{
    for (const auto &stream : m_audioStreams)
        stream->seekToSample(position);
    return true;
}

Encoding CameraRawContainer::encoding() const
{
    return m_videoStreams.empty() ? Encoding() : m_videoStreams.front()->encoding();
}

AudioEncoding CameraRawContainer::audioEncoding() const
{
    return m_audioStreams.empty() ? AudioEncoding() : m_audioStreams.front()->encoding();
}

FrameRate CameraRawContainer::frameRate() const
{
    qint32 numerator = 0;
    qint32 denominator = 0;
    if (m_clip)
        m_clip->clipFrameRate(&numerator, &denominator);
    // Both values stay 0 without a clip or when the clip does not tell its rate; the default rate
    // is returned before a zero denominator can reach Rational.
    if (numerator < 1 || denominator < 1)
        return FrameRate();
    const Rational rate(numerator, denominator, true);
    return FrameRate(rate.numerator(), rate.denominator(), false);
}

Timecode CameraRawContainer::startTimecode() const
{
    const QString text = m_clip ? m_clip->clipStartTimecodeText() : QString();
    if (text.isEmpty())
        return Timecode();
    // The rate travels inside the string, after a colon, so the separate rate argument is left at
    // its default.
    return Timecode::fromString(text + QLatin1Char(':') + frameRate().toRationalString(), Timecode::FormatWithRate,
                                FrameRate());
}

QDateTime CameraRawContainer::creationDate() const
{
    return m_clip ? m_clip->clipCreationDateTime() : QDateTime();
}

QVariantMap CameraRawContainer::metadata() const
{
    return m_clip ? m_clip->clipMetadata() : QVariantMap();
}

} // namespace Media
