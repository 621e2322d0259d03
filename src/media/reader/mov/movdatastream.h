#pragma once

#include "media/reader/datastream.h"
#include "media/reader/mov/movstream.h"

namespace Mov {
class CaptionTrack;
}

namespace Media {

//! The data stream of one QuickTime closed-caption track: each frame's
//! "c608" or "c708" sample as one ancillary packet for the players.
class MovDataStream : public DataStream, public MovStream
{
public:
    //! The data encodings of CEA-608 and CEA-708 caption tracks.
    static constexpr int Cea608EncodingId = 101;
    static constexpr int Cea708EncodingId = 102;

    MovDataStream(QIODevice *device, Mov::CaptionTrack *track);

    int frameCount() const override;
    int position() const override;
    //! The next sample's caption bytes (after its 8-byte atom header); an
    //! empty result at the end and for an empty sample.
    FrameAncData nextFrameData() override;

    bool seek(int frame);
    void setTrack(Mov::CaptionTrack *track) { m_track = track; }
    Mov::CaptionTrack *track() const { return m_track; }

protected:
    ByteRange sampleRange(qint64 &count) override;
    qint64 sampleCount() const override;
    std::unique_ptr<AbstractPacket> transformPacket(std::unique_ptr<AbstractPacket> packet) override;

private:
    Mov::CaptionTrack *m_track;
};

} // namespace Media
