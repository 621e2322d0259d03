#pragma once

#include "media/framerate.h"
#include "media/reader/codec/h264decoderbase.h"

#include <QByteArray>

namespace Media {

//! Decodes AVC-Intra and XAVC essence with the H.264 machinery. During
//! initialisation it looks for the parameter sets in the packets' first 512
//! bytes; after 20 packets without, it feeds a stock 512-byte header chosen
//! by encoding and frame rate (Qt resources ":/avc-intra-headers/<name>.bin").
//! The header in use is fed again after every seek.
class AvcIntraDecoder : public H264DecoderBase
{
public:
    static constexpr int HeaderSize = 512;
    static constexpr int MaxSearchPackets = 20;

    AvcIntraDecoder(const Encoding &encoding, const FrameRate &rate);
    ~AvcIntraDecoder() override;

    int initializeWithData(const Mem::Section &packet, int &used) override;
    int decode(const Mem::Section &packet, int &used, int &lost) override;
    void reset() override;

    //! The stock header for the rate and encoding; empty (with a warning) when there is none.
    static QByteArray getSPSPPSHeader(const FrameRate &rate, const Encoding &encoding);
    //! "<prefix><rate part>.bin", or empty for a rate without a part.
    static QString resourceSPSName(const FrameRate &rate, const Encoding &encoding);
    //! The resource prefix of an AVC-Intra or XAVC encoding; empty for any other.
    static QString resNameForEncoding(const Encoding &encoding);

    const QByteArray &header() const { return m_header; }

protected:
    //! Its containers hand whole pictures: the stream reads headers only.
    std::unique_ptr<CodecStream> createVideoStream() override;
    quint32 decoderOptions() const override;
    bool needsInitializationData() const override { return true; }

private:
    int feedHeader();

    FrameRate m_rate;
    QByteArray m_header;
    int m_tries = 0;
    bool m_headerFed = false;
};

} // namespace Media
