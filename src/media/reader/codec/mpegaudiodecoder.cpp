/*
 * Opens the codec library's MPEG audio stream with the decoder's sample rate and channel count,
 * and passes the parser set-up steps to it as requests whose status goes back unchanged.
 */
#include "media/reader/codec/mpegaudiodecoder.h"

#include "media/reader/codec/avaudiocodecstream.h"

namespace Media {

MpegAudioDecoder::MpegAudioDecoder(int sampleRate, int channelCount)
    : CodecAudioDecoder(QStringLiteral("MainConceptMpegAudioDecoder"), sampleRate, channelCount)
{
}

std::unique_ptr<AudioCodecStream> MpegAudioDecoder::openStream()
{
    return AvAudioCodecStream::open(AvAudioCodecStream::MpegAudio, callbacks(), {m_sampleRate, m_channelCount});
}

quint32 MpegAudioDecoder::parseInit(AudioCodecStream &stream)
{
    // Zeroed scratch space for this one call; its contents are dropped afterwards.
    char block[72] = {};
    return stream.request(AudioCodecStream::ParseInit, block, sizeof block);
}

quint32 MpegAudioDecoder::initFrameParser(AudioCodecStream &stream)
{
    return stream.request(AudioCodecStream::InitFrameParser);
}

} // namespace Media
