#include "media/reader/mxf/indexedmxfstream.h"

#include "media/reader/bytearraypacket.h"
#include "media/reader/mxf/packetreader.h"
#include "media/reader/streampacketbuffer.h"

#include <QDebug>

#include <climits>
#include <utility>

namespace Media {

IndexedMxfStream::IndexedMxfStream(Mxf::PacketReader *reader, int component)
    : m_reader(reader)
    , m_component(component)
    , m_buffer(std::make_unique<StreamPacketBuffer>())
{
    m_buffer->setMaxPacketCount(MaxBufferedPackets);
}

IndexedMxfStream::~IndexedMxfStream() = default;

int IndexedMxfStream::endIndex() const
{
    return m_reader ? m_reader->frameCount() : 0;
}

void IndexedMxfStream::setStartOffset(qint64 editUnits)
{
    if (editUnits < 0 || editUnits > INT_MAX) {
        qWarning() << "IndexedMxfStream: start offset of" << editUnits << "edit units is not a frame of the file;"
                   << "reading from its first edit unit";
        editUnits = 0;
    }
    m_startOffset = int(editUnits);
}

int IndexedMxfStream::streamFrameCount() const
{
    // An offset past the end leaves no frame, never a negative count.
    return qMax(0, (m_reader ? m_reader->frameCount() : 0) - m_startOffset);
}

Mem::Section IndexedMxfStream::nextData()
{
    while (!m_buffer->hasPacket()) {
        if (!m_reader || m_nextIndex >= endIndex())
            return Mem::Section();
        QByteArray bytes = m_reader->readPacket(m_component, m_nextIndex);
        if (bytes.isEmpty()) {
            qWarning() << "IndexedMxfStream: failed to read packet" << m_component << m_nextIndex;
            return Mem::Section();
        }
        m_buffer->append(std::make_unique<ByteArrayPacket>(std::move(bytes)));
        ++m_nextIndex;
    }
    return m_buffer->nextPacket();
}

void IndexedMxfStream::consumeData(int bytes)
{
    m_buffer->consume(bytes);
}

void IndexedMxfStream::restartAt(int index)
{
    m_nextIndex = index;
    m_buffer->reset(index);
}

bool IndexedMxfStream::seekToFrame(int frame)
{
    const qint64 unit = qint64(frame) + m_startOffset;
    if (unit < 0 || unit >= (m_reader ? m_reader->frameCount() : 0))
        return false;
    restartAt(int(unit));
    return true;
}

std::optional<int> IndexedMxfStream::gopStartToDecode(int frame) const
{
    if (!m_reader || !m_reader->isIndexed())
        return frame;
    // Back to the group's key frame however far: the index is in memory,
    // and decoding from there costs more than the walk over its entries.
    const qint64 start = qint64(frame) + m_startOffset;
    for (qint64 i = start; i >= 0; --i) {
        if (!m_reader->isKeyFrame(int(i)))
            continue;
        // Decoding starts at the frame's own key frame unless the frame is
        // one of the leading pictures of an open group, shown before that key
        // frame and dropped by a decoder started there: those need the group
        // before. Starting a group further back for every frame would decode
        // a whole group more per seek.
        if (i == 0 || firstDecodedFrame(int(i - m_startOffset)) <= frame)
            return int(i - m_startOffset);
    }
    return std::nullopt;
}

int IndexedMxfStream::gopStartAtOrAfter(int frame) const
{
    if (!m_reader || !m_reader->isIndexed())
        return frame;
    const qint64 start = qint64(frame) + m_startOffset;
    const qint64 end = qMin<qint64>(m_reader->frameCount(), start + 30);
    for (qint64 i = start; i < end; ++i) {
        if (m_reader->isKeyFrame(int(i)))
            return int(i - m_startOffset);
    }
    return m_reader->frameCount() - m_startOffset;
}

int IndexedMxfStream::firstDecodedFrame(int groupStart) const
{
    if (!m_reader || !m_reader->isIndexed())
        return groupStart;
    const qint64 unit = qint64(groupStart) + m_startOffset;
    if (unit < 0 || unit >= m_reader->frameCount() || m_reader->isRandomAccess(int(unit)))
        return groupStart;
    // The key frame is shown this many frames after where it is stored.
    const int shownLater = m_reader->displayOffset(int(unit));
    return shownLater > 0 ? groupStart + shownLater : groupStart;
}

int IndexedMxfStream::displayOffset(int frame) const
{
    if (!m_reader || !m_reader->isIndexed())
        return 0;
    return m_reader->displayOffset(int(qBound<qint64>(INT_MIN, qint64(frame) + m_startOffset, INT_MAX)));
}

int IndexedMxfStream::currentPacketFrame() const
{
    return int(qBound<qint64>(INT_MIN, qint64(m_buffer->currentIndex()) - m_startOffset, INT_MAX));
}

Mem::Section IndexedMxfStream::packetOf(int frame) const
{
    return m_buffer->packetAt(int(qBound<qint64>(INT_MIN, qint64(frame) + m_startOffset, INT_MAX)));
}

} // namespace Media
