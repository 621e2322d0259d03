/*
 * Serves a sound track as packets on a time line whose position 0 is the clip's first picture. The
 * delay in frames links that line to the track: less the delay, a position is a frame index for
 * uncompressed sound, and with the track's start offset added it is a media time for compressed
 * sound. Silence before uncompressed sound is made as packets, while a seek in compressed sound
 * records the silence and the samples to drop for the caller to take.
 */
#include "media/reader/mov/movaudiostream.h"

#include "media/packet.h"
#include "media/reader/mov/audiotrack.h"

#include <QDebug>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace Media {

namespace {

// The track bounds its delay to a day; so is the picture's.
constexpr double MaxDelaySeconds = 86400.0;

} // namespace

// A picture start that is not finite, not positive or longer than a day counts as 0, which keeps
// the delay computed from it in range.
MovAudioStream::MovAudioStream(QIODevice *device, Mov::AudioTrack *track, double pictureStart)
    : MovStream(device)
    , m_track(track)
    , m_pictureStart(std::isfinite(pictureStart) && pictureStart > 0 && pictureStart <= MaxDelaySeconds ? pictureStart
                                                                                                         : 0)
{
    // The first packets may be the encoder's priming, before the sound.
    if (m_track->isCompressed())
        seek(0);
}

bool MovAudioStream::seek(qint64 position)
{
    // A picture after the end of the sound: there is nothing more to read.
    if (position > 0 && position == sampleCount()) {
        if (!MovStream::seek(0))
            return false;
        moveTo(position);
        // Set to zero so that values left from an earlier seek do not apply here.
        m_samplesToDrop = 0;
        m_leadingSilence = 0;
        return true;
    }
    if (!MovStream::seek(position))
        return false;
    if (!m_track->isCompressed())
        return true;
    // Inside the delay the sound is read from its start, after the silence
    // left until then. Both values are bounded: no overflow.
    const qint64 delay = delayFrames();
    const qint64 fromSound = qMax<qint64>(0, position - delay);
    // Zero once the position has reached the sound. With a delay of 4800, position 1000 gives
    // fromSound 0 and a silence of 3800 frames.
    m_leadingSilence = fromSound - (position - delay);
    qint64 time = 0;
    if (__builtin_add_overflow(fromSound, m_track->startOffset(), &time))
        return true;
    const std::optional<qint64> start = m_track->decodeStartFor(time);
    if (!start)
        return true;
    // The inverse of the mapping in sampleRange, which then arrives at *start again. With delay
    // 4800, start offset 1024 and packets of 1024, time 1024 decodes from 0: the position becomes
    // 3776 and 1024 samples are dropped.
    moveTo(*start - m_track->startOffset() + delay);
    m_samplesToDrop = time - *start;
    return true;
}

std::optional<qint64> MovAudioStream::takeSamplesToDrop()
{
    // Taking the value clears it, so that one seek drops its samples once.
    return std::exchange(m_samplesToDrop, std::nullopt);
}

std::optional<qint64> MovAudioStream::takeLeadingSilence()
{
    return std::exchange(m_leadingSilence, std::nullopt);
}

AudioEncoding MovAudioStream::encoding() const
{
    const FourCC code = m_track->sampleDescriptionFourCC();
    const auto is = [&code](const char *text) { return FourCC::isEquivalent(code, FourCC(text)); };
    const bool bigEndian = m_track->bigEndian().value_or(false);
    // These two formats fix their byte order by name, so the track's flag is not consulted for
    // them.
    if (is("sowt"))
        return AudioEncoding::pcm16le();
    if (is("twos"))
        return AudioEncoding::pcm16be();
    if (is("in24"))
        return bigEndian ? AudioEncoding::pcm24be() : AudioEncoding::pcm24le();
    if (is("in32"))
        return bigEndian ? AudioEncoding::pcm32be() : AudioEncoding::pcm32le();
    if (is("fl32") || is("f32l"))
        return bigEndian ? AudioEncoding::pcmf32be() : AudioEncoding::pcmf32le();
    if (is("lpcm"))
        return lpcmEncoding();
    if (is(".mp3"))
        return AudioEncoding::mp3();
    if (is("mp4a")) {
        const std::optional<quint8> objectType = m_track->esObjectType();
        if (!objectType) {
            qWarning() << "MovAudioStream: mp4a without profile indication";
            return AudioEncoding::unknown();
        }
        // Object type 0x40 is MPEG-4 audio. Other types can be stored as "mp4a" too and are
        // reported as unknown.
        return *objectType == 0x40 ? AudioEncoding::aac() : AudioEncoding::unknown();
    }
    if (is("ac-3"))
        return AudioEncoding::ac3();
    if (is("ec-3"))
        return AudioEncoding::eac3();
    qWarning() << "Media::MovAudioStream: unhandled audio" << code;
    return AudioEncoding::unknown();
}

AudioEncoding MovAudioStream::lpcmEncoding() const
{
    // Either source is enough to make the samples big-endian, since the order may be given by an
    // atom or by the format flags.
    const bool bigEndian = m_track->bigEndian().value_or(false) || m_track->formatBigEndian().value_or(false);
    const bool isFloat = m_track->formatFloat().value_or(false);
    const std::optional<qint32> bytes = m_track->bytesPerSample();
    // An empty optional equals no number, so a missing size falls through to the warning.
    if (bytes == 2)
        return bigEndian ? AudioEncoding::pcm16be() : AudioEncoding::pcm16le();
    if (bytes == 3)
        return bigEndian ? AudioEncoding::pcm24be() : AudioEncoding::pcm24le();
    if (bytes == 4 && isFloat)
        return bigEndian ? AudioEncoding::pcmf32be() : AudioEncoding::pcmf32le();
    if (bytes == 4)
        return bigEndian ? AudioEncoding::pcm32be() : AudioEncoding::pcm32le();
    if (bytes)
        qWarning() << "Media::MovAudioStream:"
                   << "lpcm with unhandled bytes per sample" << *bytes;
    else
        qWarning() << "Media::MovAudioStream:"
                   << "lpcm with unhandled bytes per sample"
                   << "[not present]";
    return AudioEncoding::unknown();
}

int MovAudioStream::channelCount() const
{
    return m_track->channelCount();
}

int MovAudioStream::trackChannelCount() const
{
    return m_track->streamChannelCount();
}

int MovAudioStream::sampleRate() const
{
    return m_track->sampleRate();
}

std::optional<qint64> MovAudioStream::duration() const
{
    // Silence before the sound is counted in.
    return sampleCount();
}

bool MovAudioStream::setChannelCountInStream(int count)
{
    m_track->setStreamChannelCount(count);
    return true;
}

qint64 MovAudioStream::delayFrames() const
{
    const quint32 scale = m_track->mediaTimeScale();
    // Without a time scale the delay cannot be converted, and the sound is placed at position 0.
    if (scale == 0)
        return 0;
    // Both delays are bounded to a day: the frames fit.
    const double seconds = double(m_track->delay()) / double(scale) - m_pictureStart;
    // Rounds to the nearest frame for negative values too, where a plain cast would cut towards
    // zero. A delay of 300 at scale 600 with the picture at 0.25 s gives 12000 frames at 48000 Hz.
    const qint64 frames = qint64(std::floor(seconds * double(sampleRate()) + 0.5));
    // Sound that would end before the first picture is held at minus its length, so sampleCount
    // does not fall below 0.
    return qMax(frames, -m_track->audioFrameCount());
}

std::unique_ptr<AbstractPacket> MovAudioStream::madePacket(qint64 &count)
{
    count = 0;
    if (m_track->isCompressed())
        return nullptr;
    const qint64 delay = delayFrames();
    if (position() >= delay)
        return nullptr;
    // The first stored frame is looked up only for its size in bytes, which the silent frames must
    // share.
    qint64 one = 0;
    const ByteRange first = m_track->rangeOfFrames(0, 1, one);
    if (first.isNull() || one != 1 || first.length() <= 0 || first.length() > 1024)
        return nullptr;
    // A delay of 12000 frames is made as packets of 10000 and 2000. With frames of at most 1024
    // bytes the size below stays under 10240001 and fits an int.
    count = qMin(delay - position(), MaxFramesPerPacket);
    auto packet = std::make_unique<OwnedPacket>(int(count * first.length()));
    const Mem::Section data = packet->data();
    if (data.isNull())
        return nullptr;
    // Zero bytes are silence in every uncompressed format read here
    // (signed integers and floats).
    std::memset(data.data(), 0, size_t(data.size()));
    return packet;
}

ByteRange MovAudioStream::sampleRange(qint64 &count)
{
    count = 0;
    if (!m_track->isCompressed()) {
        const ByteRange range = m_track->rangeOfFrames(position() - delayFrames(), MaxFramesPerPacket, count);
        return range;
    }
    const qint64 time = position() - delayFrames() + m_track->startOffset();
    const ByteRange range = m_track->rangeOfAudioFrame(time);
    if (range.isNull())
        return range;
    // The frames in a packet come from the sample table when durations vary, otherwise from the
    // description, with 0 when it gives none.
    if (m_track->hasVariableDurations())
        count = m_track->durationAtTime(time);
    else
        count = m_track->samplesPerPacket().value_or(0);
    return range;
}

qint64 MovAudioStream::sampleCount() const
{
    // A negative delay takes off the sound before the first picture: 96000 frames with a delay of
    // -4800 leave 91200.
    return m_track->audioFrameCount() + delayFrames();
}

std::unique_ptr<AbstractPacket> MovAudioStream::transformPacket(std::unique_ptr<AbstractPacket> packet)
{
    // Stored bytes are handed on unchanged; their byte order is told by encoding.
    return packet;
}

} // namespace Media
