#pragma once

#include "media/reader/mxf/mxfcontainer.h"

namespace Media {

//! OP1a files (and OP1b, and any pattern not known as one of the others):
//! picture, sound and data elements interleaved in each edit unit.
class Op1aContainer : public MxfContainer
{
public:
    using MxfContainer::MxfContainer;

    //! The audio encoding of a sound component: AES3 eight-channel elements
    //! beside IMX video, else PCM by its bits; "unknown" for other bits.
    static AudioEncoding audioEncodingFor(Encoding::Family videoFamily, quint32 bitsPerSample);

protected:
    std::unique_ptr<Mxf::Index> createIndex(Mxf::File *file) override;
    std::unique_ptr<Mxf::PacketReader> createPacketReader(const Mxf::DetailsReader &details,
                                                          QIODevice *device) override;
    void initVideoStreams(const Mxf::DetailsReader &details) override;
    void initAudioStreams(const Mxf::DetailsReader &details) override;
    void initDataStreams(const Mxf::DetailsReader &details) override;

    //! The components whose key passes the test, in component order.
    QList<int> componentsWhere(bool (Mxf::Key::*test)() const) const;
};

} // namespace Media
