#pragma once

#include "media/reader/codec/codecvideodecoder.h"

namespace H264 {
struct Sps;
}

namespace Media {

struct CodecSequenceInfo;

//! The H.264 side of the codec-layer decoder base: it learns the coded size,
//! bit depth, range and field order from the stream and lays out its output
//! frame when the first picture is ready: "I420" for 8-bit 4:2:0 streams,
//! "YV16" (8-bit 4:2:2 planar) for other 8-bit ones, "v210" for 10-bit and
//! "W412" for 12-bit streams.
class H264DecoderBase : public CodecVideoDecoder
{
public:
    H264DecoderBase(const QString &className, const Encoding &encoding);
    ~H264DecoderBase() override;

    //! Takes the size (with the crop units of ITU-T H.264 7.4.2.1.1), range and
    //! bit depth from a sequence parameter set.
    void applySps(const H264::Sps &sps);
    //! Sets the encoding's field dominance from the sequence, unless it has one.
    static void dominanceFromSequence(Encoding &encoding, const CodecSequenceInfo &info);

    int bitDepth() const { return m_bitDepth; }
    bool spsSeen() const { return m_spsSeen; }
    bool fullRange() const { return m_fullRange; }
    const Encoding &streamEncoding() const { return m_decodedEncoding; }
    const Encoding &frameEncoding() const { return m_outputEncoding; }

    //! Lays out the output frame first when pictures wait in the stream.
    bool flush() override;
    //! Its first coded slice has nal_ref_idc 0 (every slice of the picture
    //! has): long-GOP essence (camera XAVC and AVC in MXF, proxies) as well.
    bool isNonReferencePicture(const Mem::Section &packet) const override;

protected:
    bool preallocateOutputFrame() override { return true; }
    std::unique_ptr<CodecStream> createVideoStream() override;
    int handleDecoderState() override;
    void outputPackingChanged(PixelPacking packing) override;

private:
    void publishEncodings();
    //! Lays out the output frame once; false when it cannot be.
    bool ensureOutputFrame();

    int m_bitDepth = 8;
    Encoding m_decodedEncoding;
    Encoding m_outputEncoding;
    bool m_yuvOutput = true;
    bool m_spsSeen = false;
    bool m_fullRange = false;
};

} // namespace Media
