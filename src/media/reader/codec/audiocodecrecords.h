#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Media {

//! Where an audio codec stream writes decoded samples: the caller sets the
//! buffer and its size before a frame is written; the stream then sets the
//! size to the bytes it wrote.
struct AudioOutputBuffer
{
    uchar *data = nullptr;
    quint32 size = 0;
};

//! The AAC frame parser's set-up: 32 values, -1 where unset. The stream reads
//! the object type (2, low complexity), the sample rate and the channel
//! count; a non-empty specific config (the ISO 14496-3 AudioSpecificConfig a
//! container stores) describes raw frames exactly.
struct AacDecoderSetup
{
    enum Field { ObjectType = 0, SampleRate = 2, ChannelCount = 3 };
    qint32 values[32];
    QByteArray specificConfig;

    AacDecoderSetup()
    {
        for (qint32 &v : values)
            v = -1;
    }
};

//! A Windows Media audio stream's format (the WAVEFORMATEX of its container)
//! with the codec's extra data.
struct WmaFormat
{
    quint16 formatTag = 0;
    quint16 channels = 0;
    quint32 samplesPerSecond = 0;
    quint32 averageBytesPerSecond = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
    QByteArray extraData;
};

//! What the first MPEG audio frame header says.
struct MpegAudioHeader
{
    qint32 layer = 0;
    qint32 sampleRate = 0;
    qint32 bitsPerSample = 0;
    qint32 channels = 0;
};

//! The Dolby Digital (Plus) decoder's settings, read and written whole.
struct Ac3DecoderSettings
{
    //! 0 16-bit native order, 1 16-bit swapped, 2 32-bit float, 4 64-bit
    //! float, 8 24-bit integer, 16 32-bit integer.
    qint8 outputWordSize = 0;
    //! A channel mode (-2 automatic).
    qint32 outputMode = -2;
    //! -1 automatic, 0 off, 1 on.
    qint32 outputLfe = -1;
    //! 0 keeps the stream's channels.
    quint8 outputNumChannels = 0;
    //! -1 automatic, 0 analog dialnorm, 1 digital dialnorm, 2 line out, 3 RF.
    qint32 compressionMode = -1;
    //! 0 automatic, 1 Lt/Rt, 2 Lo/Ro.
    quint8 stereoOutputMode = 0;
    quint8 dualMonoMode = 0;
    //! Percent, -1 automatic.
    qint32 dynamicRangeScaleLow = -1;
    qint32 dynamicRangeScaleHigh = -1;
    qint32 pcmScaleFactor = -1;
    quint8 errorConcealFlag = 1;
    //! -1 as many as needed, 0 mute, n blocks.
    qint8 errorConcealBlockRepeats = -1;
    qint32 useChannelTable = 0;
    quint8 useDownmixTable = 0;
    quint8 evoHashFlag = 0;
    qint32 decorrelatorMode = 0;
};

//! The frame header the Dolby decoder found; the rate, sample size and
//! channels are those of the samples it writes.
struct Ac3FrameHeader
{
    qint32 sampleRateCode = 0;
    qint32 frameSizeCode = 0;
    qint32 channelMode = 0;
    qint32 lfeChannel = 0;
    qint32 audioRate = 0;
    qint32 sampleSize = 0;
    qint32 audioBitrate = 0;
    qint32 bytesPerSample = 0;
    qint32 channels = 0;
    qint32 samplesInFrame = 0;
    qint32 bytesInFrame = 0;
};

//! The production information of a Dolby Digital bitstream.
struct Ac3ProductionInfo
{
    qint16 bitstreamMode = 0;
    qint16 copyrightBit = 0;
    qint16 originBitstream = 0;
    qint16 surroundMode = 0;
    qint16 surroundExMode = 0;
    qint16 headphoneEncoded = 0;
    qint16 languageCode[2] = {};
    qint16 productionInfoExists = 0;
    qint16 roomType = 0;
    qint16 mixingLevel = 0;
    qint16 converterType = 0;
    qint16 sourceSampleRateCode = 0;
};

} // namespace Media
