/*
 * Builds the WmaFormat record the codec needs from FFmpeg's stream parameters and hands it over
 * while the codec stream is set up. A caller gets the record from formatOf() and passes it to the
 * constructor, which keeps a copy for parseInit(). The frame parser request carries no data of its
 * own, so it relies on the format that parseInit() has sent.
 */
#include "media/reader/codec/wmaaudiodecoder.h"

#include "media/reader/codec/avaudiocodecstream.h"

extern "C" {
#include <libavcodec/codec_par.h>
}

namespace Media {

WmaAudioDecoder::WmaAudioDecoder(int sampleRate, int channelCount, const WmaFormat &format)
    : CodecAudioDecoder(QStringLiteral("MainConceptWmaAudioDecoder"), sampleRate, channelCount)
    , m_format(format)
{
}

WmaFormat WmaAudioDecoder::formatOf(const AVCodecParameters *parameters)
{
    WmaFormat format;
    if (!parameters) {
        format.formatTag = 0x0162;
        format.channels = 2;
        format.samplesPerSecond = 44100;
        format.averageBytesPerSecond = 6003;
        format.blockAlign = 2230;
        format.bitsPerSample = 16;
        return format;
    }
    // An id outside these four leaves the tag at WmaFormat's default, while the fields below are
    // still filled in.
    switch (parameters->codec_id) {
    case AV_CODEC_ID_WMAV1: format.formatTag = 0x0160; break;
    case AV_CODEC_ID_WMAV2: format.formatTag = 0x0161; break;
    case AV_CODEC_ID_WMAPRO: format.formatTag = 0x0162; break;
    case AV_CODEC_ID_WMALOSSLESS: format.formatTag = 0x0163; break;
    default: break;
    }
    // Values are clamped before they are narrowed: a block alignment of 70000 becomes 65535, where
    // a bare cast would wrap it to 4464.
    format.channels = quint16(qBound(0, parameters->ch_layout.nb_channels, 0xFFFF));
    format.samplesPerSecond = quint32(qMax(0, parameters->sample_rate));
    format.averageBytesPerSecond = quint32(qBound<qint64>(0, parameters->bit_rate / 8, 0xFFFFFFFF));
    format.blockAlign = quint16(qBound(0, parameters->block_align, 0xFFFF));
    format.bitsPerSample = quint16(qBound(0, parameters->bits_per_coded_sample, 0xFFFF));
    // The bytes are copied, so the record stays usable after the parameters are freed.
    if (parameters->extradata && parameters->extradata_size > 0)
        format.extraData = QByteArray(reinterpret_cast<const char *>(parameters->extradata), parameters->extradata_size);
    return format;
}

std::unique_ptr<AudioCodecStream> WmaAudioDecoder::openStream()
{
    return AvAudioCodecStream::open(AvAudioCodecStream::Wma, callbacks(), {m_sampleRate, m_channelCount});
}

quint32 WmaAudioDecoder::parseInit(AudioCodecStream &stream)
{
    // The size counts the record alone, not the bytes that its extraData refers to.
    stream.request(AudioCodecStream::ParseInit, &m_format, sizeof m_format);
    return 0;
}

quint32 WmaAudioDecoder::initFrameParser(AudioCodecStream &stream)
{
    return stream.request(AudioCodecStream::InitFrameParser);
}

} // namespace Media
