/*
 * Turns the demultiplexer's description of an audio stream into the channel count, sample rate,
 * length and encoding that readers ask for. configure() must succeed before the getters mean
 * anything; until it is called the encoding is unknown and the numbers are 0.
 */
#include "media/reader/codec/mpeg2audiostream.h"

#include "media/reader/codec/demuxrecords.h"

#include <QDebug>

#include <limits>

namespace Media {

Mpeg2AudioStream::Mpeg2AudioStream(Mpeg2Container *container, int streamIndex) : Mpeg2Stream(container, streamIndex)
{
}

Mpeg2AudioStream::~Mpeg2AudioStream() = default;

bool Mpeg2AudioStream::configure(const DemuxStreamFormat &format)
{
    const DemuxAudioFormat &audio = format.audio;
    m_channelCount = audio.channelCount;
    m_sampleRate = qMax(0, audio.sampleRate);
    // rate x duration overflows past some 20 days of 27 MHz ticks at 768 kHz.
    const qint64 duration = qMax<qint64>(0, format.duration);
    // Comparing by division keeps the test itself from overflowing, and the rate check in front
    // keeps the divisor from being 0. An overlong duration costs only the length: configuration
    // goes on with 0 samples.
    if (m_sampleRate > 0 && duration > std::numeric_limits<qint64>::max() / m_sampleRate) {
        qWarning() << "MainConceptMpeg2AudioStream: bad duration" << format.duration;
        m_sampleCount = 0;
    } else {
        // The duration counts 27 MHz ticks: 48000 Hz over 270000000 ticks, or 10 seconds, gives
        // 480000 samples. Multiplying first leaves the rounding to the very end.
        m_sampleCount = m_sampleRate * duration / 27000000;
    }
    // AES3 302M is handled first because it alone may carry 20 or 24 bits; the codings after it
    // must report 16.
    if (format.streamType == DemuxAes3_302m) {
        if (audio.bitsPerSample != 16 && audio.bitsPerSample != 20 && audio.bitsPerSample != 24) {
            qWarning() << "MainConceptMpeg2AudioStream: unhandled bit depth" << audio.bitsPerSample
                       << "for AES3_302M audio stream";
            return false;
        }
        m_encoding = AudioEncoding::aes3302m(int(audio.bitsPerSample));
        return true;
    }
    if (audio.bitsPerSample != 16) {
        qWarning() << "MainConceptMpeg2AudioStream: unhandled bit depth" << audio.bitsPerSample;
        return false;
    }
    switch (format.streamType) {
    case DemuxMpeg1Audio:
    case DemuxMpeg2Audio:
        // The layer decides, not the MPEG version: layer 2 of either stream type becomes mp2.
        if (audio.layer == 1)
            m_encoding = AudioEncoding::mp1();
        else if (audio.layer == 2)
            m_encoding = AudioEncoding::mp2();
        else if (audio.layer == 3)
            m_encoding = AudioEncoding::mp3();
        else {
            qWarning() << "MainConceptMpeg2AudioStream: unhandled layer" << audio.layer;
            return false;
        }
        return true;
    case DemuxHdmvLpcm:
        m_encoding = AudioEncoding::pcm16be();
        return true;
    case DemuxAc3:
        m_encoding = AudioEncoding::ac3();
        return true;
    case DemuxAc3DdPlus:
        m_encoding = AudioEncoding::eac3();
        return true;
    default:
        qWarning() << "MainConceptMpeg2AudioStream: unhandled type" << format.streamType;
        return false;
    }
}

} // namespace Media
