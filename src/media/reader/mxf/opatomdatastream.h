#pragma once

#include "media/reader/mxf/mxfdatastream.h"

#include <memory>

class QIODevice;

namespace Mxf {
class File;
class Index;
class IndexPacketReader;
} // namespace Mxf

namespace Media {

//! The data track of a separate OP-Atom data file, read through the file's
//! own index. Without a usable index it is an empty track.
class OpAtomDataStream : public MxfDataStream
{
public:
    explicit OpAtomDataStream(std::unique_ptr<QIODevice> device);
    ~OpAtomDataStream() override;

private:
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<Mxf::File> m_file;
    std::unique_ptr<Mxf::Index> m_index;
    std::unique_ptr<Mxf::IndexPacketReader> m_reader;
};

} // namespace Media
