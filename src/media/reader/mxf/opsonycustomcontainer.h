#pragma once

#include "media/reader/mxf/op1acontainer.h"

namespace Media {

//! Files of the camera makers' custom pattern (proxy video and sound whose
//! packets each hold two seconds of frames), read through the predicting
//! KLV reader even when an index is present.
class OpSonyCustomContainer : public Op1aContainer
{
public:
    using Op1aContainer::Op1aContainer;

    //! 60 frames a packet at 30000/1001, else 50.
    static int framesPerPacket(qint32 rateNumerator, qint32 rateDenominator);

protected:
    std::unique_ptr<Mxf::Index> createIndex(Mxf::File *file) override;
    std::unique_ptr<Mxf::PacketReader> createPacketReader(const Mxf::DetailsReader &details,
                                                          QIODevice *device) override;
    std::unique_ptr<MxfVideoStream> newVideoStream(int component) override;
    void initAudioStreams(const Mxf::DetailsReader &details) override;
    bool readsThroughIndex() const override { return false; }

private:
    int m_framesPerPacket = 50;
};

} // namespace Media
