/*
 * Supplies the AAC-specific steps that the base decoder calls: opening the codec stream and
 * sending its set-up requests. The rate and channel count given at construction go into both the
 * stream and the frame parser's set-up.
 */
#include "media/reader/codec/aacaudiodecoder.h"

#include "media/reader/codec/avaudiocodecstream.h"

namespace Media {

AacAudioDecoder::AacAudioDecoder(int sampleRate, int channelCount, const QByteArray &specificConfig)
    : CodecAudioDecoder(QStringLiteral("MainConceptAacAudioDecoder"), sampleRate, channelCount)
    , m_specificConfig(specificConfig)
{
}

std::unique_ptr<AudioCodecStream> AacAudioDecoder::openStream()
{
    return AvAudioCodecStream::open(AvAudioCodecStream::Aac, callbacks(), {m_sampleRate, m_channelCount});
}

quint32 AacAudioDecoder::parseInit(AudioCodecStream &stream)
{
    return stream.request(AudioCodecStream::ParseInit);
}

quint32 AacAudioDecoder::initFrameParser(AudioCodecStream &stream)
{
    AacDecoderSetup setup;
    setup.values[AacDecoderSetup::ObjectType] = 2;
    setup.values[1] = 1;
    setup.values[AacDecoderSetup::SampleRate] = m_sampleRate;
    setup.values[AacDecoderSetup::ChannelCount] = m_channelCount;
    setup.values[17] = 2;
    setup.values[18] = 1;
    // Empty when the caller gave none; the object type, rate and channel count above are sent
    // either way.
    setup.specificConfig = m_specificConfig;
    return stream.request(AudioCodecStream::InitFrameParser, &setup, sizeof setup);
}

} // namespace Media
