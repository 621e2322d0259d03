#pragma once

#include <QtGlobal>

namespace Media {

//! A compressed-audio decoder stream of the codec layer: bytes go in by
//! `feed`, decoded frames come out into the caller's AudioOutputBuffer, and
//! set-up, settings and side information pass by `request` with the records
//! of audiocodecrecords.h. The destructor frees the stream. One thread at a
//! time uses a stream.
class AudioCodecStream
{
public:
    //! Request ids (the `id` of `request`).
    enum Request : quint32 {
        //! Data: nothing, a WmaFormat, or (MPEG audio) nothing.
        ParseInit = 0x10000,
        //! Data: the AudioOutputBuffer decoded frames go to (kept by the stream).
        ParseFrames = 0x10001,
        SetOptions = 0x10002,
        //! Writes the next decoded frame into the output buffer: bit 0 when it did.
        DecodeFrame = 0x10003,
        //! Data: a `const void *` that receives the stream's frame-header
        //! record (MpegAudioHeader or Ac3FrameHeader).
        FrameHeader = 0x10006,
        //! The state bits of the last feed (Dolby streams), cleared by asking.
        State = 0x10010,
        //! Data: a Ac3DecoderSettings, read or written.
        GetSettings = 0x10011,
        SetSettings = 0x10012,
        //! Data: an AacDecoderSetup (AAC) or nothing; after a discontinuity
        //! it starts parsing afresh.
        InitFrameParser = 0x10202,
        ParseAudioHeader = 0x10FFF,
        //! Data: a Ac3ProductionInfo.
        ProductionInfo = 0x20004,
    };

    enum StateBit : quint32 {
        FrameComplete = 0x1,
        ParseError = 0x2,
    };

    virtual ~AudioCodecStream();

    //! Takes compressed bytes and returns how many it took: fewer than given
    //! while a decoded frame waits to be written out.
    virtual int feed(const uchar *data, int count) = 0;
    //! 0 on success, except DecodeFrame and State, which answer their bits.
    virtual quint32 request(quint32 id, void *data = nullptr, quint32 size = 0) = 0;
    //! Ends the stream's work before it is freed (abort: drop what is held).
    virtual void done(bool abort);
};

} // namespace Media
