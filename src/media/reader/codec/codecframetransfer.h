#pragma once

#include "media/reader/codec/codecrecords.h"

#include <QPair>
#include <QVector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace Media {

//! Writes decoded libavcodec frames into the planes of a codec frame record,
//! converting to the record's fourcc: 8-bit planar 4:2:0, 4:2:2 and 4:4:4
//! ("I420", "YV12", "I422", "YV16", "I444", "YV24"), their 16-bit forms
//! ("W0nn", "W2nn", "W4nn"), "v210", packed "YUYV"/"YUY2", "UYVY", "RGB3" and
//! "BGR3". A frame of the record's own layout is copied plane by plane;
//! others go through one libswscale context, kept while the formats and
//! sizes stay the same. Only the area both sizes cover is written.
class CodecFrameTransfer
{
public:
    //! Range codes: 0 as the frame says, 1 limited, 2 full.
    enum Range { AsSignalled = 0, Limited = 1, Full = 2 };

    CodecFrameTransfer();
    ~CodecFrameTransfer();
    CodecFrameTransfer(const CodecFrameTransfer &) = delete;
    CodecFrameTransfer &operator=(const CodecFrameTransfer &) = delete;

    //! False (nothing written) for an unsupported fourcc or a record without planes.
    bool write(const AVFrame *frame, const CodecFrameRecord &record, int sourceRange = AsSignalled,
               int outputRange = AsSignalled);
    static bool supports(quint32 fourcc);
    //! The fourcc of a libavcodec pixel format's own layout; 0 when it has none.
    static quint32 nativeFourcc(int pixelFormat);
    //! Y'CbCr or grey samples over their whole code range: a frame that says
    //! so, or one in a JPEG format that states no range.
    static bool isFullRangeYcbcr(const AVFrame *frame);
    //! The frame's samples (true: full range) and those written for it (true:
    //! full range) under the range codes. A frame that states its range (a
    //! JPEG format, or a range it names) is read in that range; the source code
    //! decides only for one that states none (Full: full, else limited). What
    //! is written is in the studio range every picture of the program holds,
    //! unless the full range is asked for.
    static QPair<bool, bool> ranges(const AVFrame *frame, int sourceRange = AsSignalled,
                                    int outputRange = AsSignalled);
    //! Makes `target` a copy of `source` with its Y'CbCr samples moved from the
    //! full range to the studio range (Y' 16..235, Cb and Cr 16..240 at 8
    //! bits, scaled for deeper samples), in the format's studio-range form
    //! ("yuv420p" for "yuvj420p"); an alpha plane is copied as it is. The
    //! buffers of `target` are written again when they fit and nobody else
    //! holds them. False for layouts it does not map (RGB, palettes,
    //! big-endian or packed deep samples) or when memory is short.
    static bool studioRangeCopy(const AVFrame *source, AVFrame *target);

    //! What each 8-bit sample becomes, per component.
    struct SampleTables
    {
        //! A table that is exactly ((x * 256 + low) * factor) >> (16 +
        //! shift), plus high, for every x: mapped with vector arithmetic
        //! instead of a lookup (one 16-bit high multiply a sample, x and low
        //! being the two bytes of its operand).
        struct Linear
        {
            bool exact = false;
            int factor = 0; // 1 to 65535
            int low = 0;    // 0 to 255
            int shift = 0;  // 0 to 7
            int high = 0;
        };
        int format = -1;
        uchar luma[256];
        uchar cb[256];
        uchar cr[256];
        Linear lumaLinear, cbLinear, crLinear;
    };
    //! The exact fixed-point form of a table, if it has one (`exact`).
    static SampleTables::Linear linearForm(const uchar table[256]);

private:
    //! 10-bit 4:2:2 of the frame's whole width into "v210" lines; false when
    //! the encoder cannot do it (the caller packs the lines itself).
    bool packByEncoder(const AVFrame *frame, const CodecFrameRecord &record, int height);
    //! A 10-bit 4:2:0 frame as 10-bit 4:2:2: its own luma, chroma lines by
    //! upsample420's rule in the scratch; null when it cannot be made.
    const AVFrame *upsampled420To422(const AVFrame *frame);
    //! The scaler's full-to-limited range mapping into the packed format; null when it cannot be read.
    const SampleTables *fullRangeTables(int targetFormat);
    bool scale(const AVFrame *frame, int targetFormat, uchar *const planes[4], const int strides[4], int width,
               int height, int sourceRange, int outputRange);

    SwsContext *m_context = nullptr;
    QVector<quint16> m_scratch;
    SampleTables m_tables;
    AVCodecContext *m_v210 = nullptr;
    AVPacket *m_v210Packet = nullptr;
    AVFrame *m_v210Frame = nullptr;
    AVFrame *m_upsampled = nullptr;
    //! The studio-range copy of the last full-range frame written.
    AVFrame *m_studio = nullptr;
    bool m_v210Failed = false;
    // Where the encoder writes its packet when it can write into the picture
    // itself, and how many bytes it may use there (with libavcodec's padding).
    uchar *m_v210Target = nullptr;
    qint64 m_v210TargetBytes = 0;
    static int encodeBuffer(AVCodecContext *context, AVPacket *packet, int flags);
};

} // namespace Media
