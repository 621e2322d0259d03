/*
 * Builds a chain of device, file, index and packet reader, each using the one before through a raw
 * pointer. The members are declared in that order, so they are destroyed from the reader back to
 * the device.
 */
#include "media/reader/mxf/opatomdatastream.h"

#include "media/reader/mxf/file.h"
#include "media/reader/mxf/index.h"
#include "media/reader/mxf/indexpacketreader.h"

#include <QDebug>
#include <QIODevice>

namespace Media {

OpAtomDataStream::OpAtomDataStream(std::unique_ptr<QIODevice> device)
    : MxfDataStream(nullptr, 0)
    , m_device(std::move(device))
{
    if (!m_device)
        return;
    m_file = std::make_unique<Mxf::File>(m_device.get());
    // The data of such files is frame-wrapped, whatever the pattern says.
    m_index = std::make_unique<Mxf::Index>(m_file.get(), Mxf::Index::FrameWrapped);
    // On failure the base keeps its null packet reader.
    if (!m_index->build()) {
        qWarning() << "Media::OpAtomDataStream: failed to get index";
        return;
    }
    m_reader = std::make_unique<Mxf::IndexPacketReader>(m_index.get());
    setPacketReader(m_reader.get());
}

OpAtomDataStream::~OpAtomDataStream() = default;

} // namespace Media
