#pragma once

#include <QByteArray>
#include <QList>

namespace Media {

//! Where the codec layer writes a decoded picture: the layout's four-character
//! code (first character in the low byte), size, and up to four memory planes
//! with their bytes per line. A record whose fourcc is 0 asks the stream for
//! its own picture: the stream then fills the record with its memory, valid
//! until the next call into the stream.
struct CodecFrameRecord
{
    quint32 width = 0;
    quint32 height = 0;
    quint32 fourcc = 0;
    uchar *plane[4] = {};
    qint32 stride[4] = {};
};

//! What the stream knows of the coded sequence.
struct CodecSequenceInfo
{
    qint32 width = 0;
    qint32 height = 0;
    //! Nonzero for progressive pictures.
    qint32 progressive = 0;
    //! 1 when the top field comes first (for interlaced pictures).
    qint32 topFieldFirst = 0;
};

//! The luma and chroma bit depths of an HEVC sequence.
struct HevcSequenceInfo
{
    qint32 bitDepthLuma = 0;
    qint32 bitDepthChroma = 0;
};

//! The picture taken last: its order count and slice type (0 B, 1 P, 2 I).
struct CodecPictureInfo
{
    qint32 pictureOrderCount = 0;
    qint32 sliceType = 2;
};

//! One SEI message of the picture taken last (or, before any, of the first
//! access unit): payload type and payload bytes.
struct CodecSeiMessage
{
    qint32 payloadType = 0;
    QByteArray payload;
};

} // namespace Media
