#pragma once

#include "media/reader/codec/h264decoderbase.h"

#include <QByteArray>

namespace Media {

//! The decoder of H.264 essence (proxies, camera long-GOP): it needs
//! initialisation data until a sequence parameter set is applied (at most 240
//! packets), reports frame types and reads a camera timecode pack ("MDPM",
//! tag 0x13) out of the stream.
class H264Decoder : public H264DecoderBase
{
public:
    static constexpr int MaxInitializationPackets = 240;

    explicit H264Decoder(const Encoding &encoding);
    ~H264Decoder() override;

    //! 1 when the stream is open (the reader then supplies packets), else 0.
    int initialize() override;
    int initializeWithData(const Mem::Section &packet, int &used) override;
    //! 1 I, 2 B, 3 P; I when nothing tells.
    int pictureType(const Mem::Section &packet) override;
    std::optional<Timecode> timecode() const override;

    void scanCameraMetadata(const Mem::Section &packet);

protected:
    quint32 decoderOptions() const override { return 0x400010; }

private:
    QByteArray m_timecodeBytes;
    int m_initTries = 0;
    bool m_metadataScanned = false;
};

} // namespace Media
