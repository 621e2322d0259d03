/*
 * Gives the audio decoder choice one maker per encoding. Registration only hands over the makers;
 * a decoder is built when a maker is called with a stream, from that stream's sample rate and
 * channel count plus the codec data or settings its type needs.
 */
#include "media/reader/codec/codecaudiodecoders.h"

#include "media/reader/audiodecoderchoice.h"
#include "media/reader/audiostream.h"
#include "media/reader/codec/aacaudiodecoder.h"
#include "media/reader/codec/ac3audioconfig.h"
#include "media/reader/codec/ac3eac3audiodecoder.h"
#include "media/reader/codec/mpegaudiodecoder.h"
#include "media/reader/codec/wmaaudiodecoder.h"

extern "C" {
#include <libavcodec/codec_par.h>
}

namespace Media {

namespace {

// The bytes are copied, so the result does not depend on the lifetime of the stream's parameters.
// Missing or empty extra data gives an empty array.
QByteArray extraDataOf(const AudioStream &stream)
{
    const AVCodecParameters *parameters = stream.codecParameters();
    if (!parameters || !parameters->extradata || parameters->extradata_size <= 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(parameters->extradata), parameters->extradata_size);
}

} // namespace

void registerCodecAudioDecoders()
{
    Ac3AudioConfig::registerSettings();
    AudioDecoderChoice::registerMaker(AudioEncoding::aac(), [](AudioStream &stream, const QVariantMap &) {
        return std::unique_ptr<AudioDecoder>(
            new AacAudioDecoder(stream.sampleRate(), stream.channelCount(), extraDataOf(stream)));
    });
    // One maker serves all three MPEG layers; it captures nothing and does not look at which
    // encoding it was registered for.
    const AudioDecoderChoice::Maker mpeg = [](AudioStream &stream, const QVariantMap &) {
        return std::unique_ptr<AudioDecoder>(new MpegAudioDecoder(stream.sampleRate(), stream.channelCount()));
    };
    for (const AudioEncoding &encoding : {AudioEncoding::mp1(), AudioEncoding::mp2(), AudioEncoding::mp3()})
        AudioDecoderChoice::registerMaker(encoding, mpeg);
    AudioDecoderChoice::registerMaker(AudioEncoding::wma(), [](AudioStream &stream, const QVariantMap &) {
        return std::unique_ptr<AudioDecoder>(new WmaAudioDecoder(stream.sampleRate(), stream.channelCount(),
                                                                 WmaAudioDecoder::formatOf(stream.codecParameters())));
    });
    // Unlike the other makers, this one passes the configuration map on, wrapped in a QVariant.
    const AudioDecoderChoice::Maker dolby = [](AudioStream &stream, const QVariantMap &config) {
        return std::unique_ptr<AudioDecoder>(
            new Ac3Eac3AudioDecoder(stream.sampleRate(), stream.channelCount(), QVariant(config)));
    };
    AudioDecoderChoice::registerMaker(AudioEncoding::ac3(), dolby);
    AudioDecoderChoice::registerMaker(AudioEncoding::eac3(), dolby);
}

} // namespace Media
