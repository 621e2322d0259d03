/*
 * Describes an audio stream of an FFmpeg container by reading the codec parameters libavformat
 * filled in. Nothing is cached: each getter goes to the AVStream, which the container's format
 * context owns, so a stream object must not be used after that context is closed.
 */
#include "media/reader/ffmpeg/avformataudiostream.h"

#include <QDebug>

extern "C" {
#include <libavformat/avformat.h>
}

namespace Media {

AvFormatAudioStream::AvFormatAudioStream(AvFormatContainer *container, AVStream *stream)
    : AvFormatStream(container, stream)
{
    setLimits(0, 6144000);
}

const AVCodecParameters *AvFormatAudioStream::codecParameters() const
{
    return avStream()->codecpar;
}

AudioEncoding AvFormatAudioStream::encodingOfCodec(int codecId)
{
    struct Row
    {
        AVCodecID codec;
        // A function rather than a value, so that only the matching row's encoding is made.
        AudioEncoding (*encoding)();
    };
    // The audio the program's decoders take; MPEG audio, AC-3 and E-AC-3
    // are among them (they play in AVI, ASF and FLV files from the field).
    static const Row rows[] = {
        {AV_CODEC_ID_PCM_S16LE, &AudioEncoding::pcm16le}, {AV_CODEC_ID_PCM_S16BE, &AudioEncoding::pcm16be},
        {AV_CODEC_ID_PCM_U8, &AudioEncoding::pcm8u},       {AV_CODEC_ID_PCM_ALAW, &AudioEncoding::alaw},
        {AV_CODEC_ID_PCM_MULAW, &AudioEncoding::mulaw},    {AV_CODEC_ID_PCM_S32LE, &AudioEncoding::pcm32le},
        {AV_CODEC_ID_PCM_S32BE, &AudioEncoding::pcm32be},  {AV_CODEC_ID_PCM_S24LE, &AudioEncoding::pcm24le},
        {AV_CODEC_ID_PCM_S24BE, &AudioEncoding::pcm24be},  {AV_CODEC_ID_MP1, &AudioEncoding::mp1},
        {AV_CODEC_ID_MP2, &AudioEncoding::mp2},            {AV_CODEC_ID_MP3, &AudioEncoding::mp3},
        {AV_CODEC_ID_AAC, &AudioEncoding::aac},            {AV_CODEC_ID_WMAV2, &AudioEncoding::wma},
        {AV_CODEC_ID_AC3, &AudioEncoding::ac3},            {AV_CODEC_ID_EAC3, &AudioEncoding::eac3},
    };
    for (const Row &row : rows) {
        if (row.codec == codecId)
            return row.encoding();
    }
    // Reached by codecs without a row. AvFormatContainer deletes a stream whose encoding is
    // unknown, so its packets are dropped.
    qWarning() << "AvFormatAudioStream: don't know codec" << codecId;
    return AudioEncoding::unknown();
}

// Searches the table on every call, and so warns again each time for a codec it does not find.
AudioEncoding AvFormatAudioStream::encoding() const
{
    return encodingOfCodec(avStream()->codecpar->codec_id);
}

// Can be 0 when libavformat could not tell; the container keeps only streams with at least one
// channel and a positive sample rate.
int AvFormatAudioStream::channelCount() const
{
    return avStream()->codecpar->ch_layout.nb_channels;
}

int AvFormatAudioStream::sampleRate() const
{
    return avStream()->codecpar->sample_rate;
}

} // namespace Media
