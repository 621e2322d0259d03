#pragma once

#include <QString>

#include <memory>

namespace Media {

class CodecCallbacks;
class CodecFrameDecoder;

//! The DNxHD/DNxHR decoding calls the DNx decoder makes, over libavcodec's
//! VC-3 decoder. Results: 0 success, negative codes for failures (see
//! errorString), of which FlavourChanged means the frame is of another
//! compression id than the decoder was made for.
class DnxLibrary
{
public:
    enum Result {
        Success = 0,
        InvalidArgument = -1,
        NotDnxFrame = -2,
        Unsupported = -3,
        DecodeFailed = -4,
        BufferTooSmall = -5,
        FlavourChanged = -8,
    };

    //! Frame information read from a compressed frame's header (28 bytes).
    struct FrameInfo
    {
        quint32 size = 28;
        quint32 reserved = 0;
        qint32 compressionId = 0;
        qint32 width = 0;
        qint32 height = 0;
        qint32 frameInfoValue = 0;
        qint32 bitDepth = 0;
    };
    //! What the decoder is made for: the same fields as FrameInfo.
    using CompressedParams = FrameInfo;
    //! The picture the decoder writes (38 bytes).
    struct UncompressedParams
    {
        quint32 size = 38;
        quint32 reserved = 0;
        qint32 componentType = 1;
        //! 64: 8-bit RGB ("RGB3"); else 8-bit 4:2:2 packed ("YUYV").
        qint32 colorFormat = 1;
        qint32 frameLayout = 1;
        qint32 rasterGeometry = 1;
        quint8 zero[8] = {};
        quint16 blackPoint = 16;
        quint16 whitePoint = 235;
        quint16 chromaExcursion = 112;
    };
    struct OperationParams
    {
        quint32 size = 16;
        quint32 reserved = 0;
        qint32 threadCount = 4;
        qint32 one = 1;
    };
    //! A decoder made by createDecoder.
    struct Decoder
    {
        Decoder();
        ~Decoder();
        qint32 compressionId = 0;
        qint32 width = 0;
        qint32 height = 0;
        bool rgb = false;
        //! The last frame decoded was coded as RGB, not Y'CbCr.
        bool rgbCoded = false;
        std::unique_ptr<CodecFrameDecoder> frames;
    };

    static int initialize();
    static void finalize();
    //! `scan` receives 2 for a progressive frame, 1 for an interlaced one.
    static int getInfoFromCompressedFrame(const uchar *data, int size, FrameInfo &info, qint32 &scan);
    static int createDecoder(const CompressedParams &compressed, const UncompressedParams &uncompressed,
                             const OperationParams &operation, std::unique_ptr<Decoder> &handle,
                             CodecCallbacks &callbacks);
    //! Decodes one frame into `buffer` (tight lines of the decoder's size).
    static int decodeFrame(Decoder &decoder, const uchar *data, int size, uchar *buffer, qint64 bufferSize);
    static void deleteDecoder(std::unique_ptr<Decoder> &handle);
    static QString errorString(int code);
};

} // namespace Media
