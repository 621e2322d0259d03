#pragma once

#include "media/reader/mxf/mxfcontainer.h"

namespace Media {

//! OP-Atom clips: one clip-wrapped essence per file. The primary file holds
//! the picture; each sound and data track is a file of its own named in the
//! open parameters. A primary file of sound alone plays as its own sound track.
class OpAtomContainer : public MxfContainer
{
public:
    using MxfContainer::MxfContainer;

protected:
    std::unique_ptr<Mxf::Index> createIndex(Mxf::File *file) override;
    std::unique_ptr<Mxf::PacketReader> createPacketReader(const Mxf::DetailsReader &details,
                                                          QIODevice *device) override;
    void initVideoStreams(const Mxf::DetailsReader &details) override;
    void initAudioStreams(const Mxf::DetailsReader &details) override;
    void initDataStreams(const Mxf::DetailsReader &details) override;
};

} // namespace Media
