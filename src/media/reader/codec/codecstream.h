#pragma once

#include "media/reader/codec/codecrecords.h"

#include <QList>

namespace H264 {
struct Sps;
}

namespace Media {

//! A decoder stream of the codec layer: compressed bytes go in by `feed`,
//! decoded pictures come out by `takePicture`, and the stream's state,
//! parameters and side information are asked for by request. The destructor
//! ends and frees the stream. One thread at a time uses a stream.
class CodecStream
{
public:
    //! Request ids (the `id` of `request`).
    enum Request : quint32 {
        ParseInit = 0x10000,
        ParseFrames = 0x10001,
        SetOptions = 0x10002,
        //! Answers the state word; failure bits 0x11000000.
        Flush = 0x10003,
        State = 0x10010,
        SetAsyncInputOutput = 0x10084,
        SetDeinterlacing = 0x10086,
        SetMaxTemporalLayer = 0x1008D,
        SetPreviewMode = 0x1008F,
        SetCpuCount = 0x101B5,
        SetSmpMode = 0x101B7,
        ParseHeaders = 0x101B3,
        SetHardwareAdapter = 0x10304,
        HardwareCapabilities = 0x200000,
        SetHardwareMode = 0x200001,
        HardwareCopyBack = 0x200002,
        //! The range code the stream's pictures are taken to be in (0 as
        //! signalled, 1 limited, 2 full), and the one to deliver.
        OverrideNativeRange = 0x300009,
        SetOutputRange = 0x300010,
    };

    //! Bits of the state word.
    enum StateBit : quint32 {
        DecodingError = 0x01000000,
        FatalError = 0x10000000,
        //! All three are set while a picture is ready; so is PictureDecoded.
        PictureReady = 0x00700000,
        PictureAvailable = 0x00500000,
        PictureDecoded = 0x00000001,
        SequenceHeaderParsed = 0x00000100,
    };
    static constexpr quint32 FlushFailure = 0x11000000;

    virtual ~CodecStream();

    //! Takes compressed bytes; returns how many were taken (possibly fewer
    //! when decoded pictures wait to be taken). A null pointer with count 0
    //! drains: it answers a positive number while pictures remain to be taken
    //! and 0 once the stream holds none.
    virtual int feed(const uchar *data, int count) = 0;
    //! A command or parameter: 0 on success. State and Flush answer the state word.
    virtual quint32 request(quint32 id, qint64 value = 0) = 0;
    //! Writes the next picture into the record's planes (converting to its
    //! fourcc), or with fourcc 0 points the record at the stream's own
    //! picture. 0 when a picture was delivered.
    virtual int takePicture(CodecFrameRecord &record) = 0;
    //! Takes the next picture as takePicture does but writes it nowhere: a
    //! picture decoded only to reach a later one. 0 when one was taken.
    virtual int skipPicture();
    //! 0 when the record was filled.
    virtual int sequenceInfo(CodecSequenceInfo &info) = 0;
    //! The active H.264 sequence parameter set, owned by the stream; 0 on success.
    virtual int activeSps(const H264::Sps *&sps);
    virtual int hevcSequence(HevcSequenceInfo &info);
    //! The SEI messages that belong to the picture taken last.
    virtual int seiMessages(QList<CodecSeiMessage> &messages);
    virtual int pictureInfo(CodecPictureInfo &info);
    //! The fourcc the stream decodes into by itself.
    virtual int nativeFourcc(quint32 &fourcc);
    //! The coded picture size after cropping.
    virtual int streamFrameSize(qint32 &width, qint32 &height);
    //! Points the record at the whole decoded picture taken last, before any
    //! cropping, in the stream's own layout (the picture hashes cover that).
    virtual int currentPicture(CodecFrameRecord &record);
    //! Every block fed from now on is one whole picture (or field pair).
    virtual void takeWholePictures() {}
};

} // namespace Media
