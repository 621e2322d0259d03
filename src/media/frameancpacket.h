#pragma once

#include <QByteArray>

#include <cstdint>

namespace Media {

//! One ancillary-data packet as it travels with a decoded frame.
struct FrameAncPacket
{
    FrameAncPacket() = default;
    FrameAncPacket(uint16_t line, uint8_t vanc, int fieldType, int coding, int bitDepth, uint8_t sampleCoding,
                   uint8_t did, uint8_t sdid, const QByteArray &payload);

    //! A closed-caption sample: its bytes after the 8-byte sample header.
    static FrameAncPacket fromCaptionSample(const QByteArray &sample);

    bool operator==(const FrameAncPacket &o) const;

    uint16_t line = 0;
    uint8_t vanc = 0;
    int32_t fieldType = 0;
    int32_t coding = 0;
    int32_t bitDepth = 0;
    uint8_t sampleCoding = 0;
    uint8_t did = 0;
    uint8_t sdid = 0;
    QByteArray payload;
};

//! True when an Annex B H.264 stream holds both a sequence and a picture
//! parameter set; stops at the first point where both have been seen.
bool hasSpsAndPps(const QByteArray &data);

} // namespace Media
