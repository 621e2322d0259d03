/*
 * Pairs the bytes of an access unit with the information that follows them. The bytes are copied
 * into a pending packet first, and the information call then hands that packet to the user and
 * clears the pending state. Information that arrives with nothing pending, as after a refused
 * size, is ignored.
 */
#include "media/reader/codec/demuxbufstream.h"

#include "media/packet.h"
#include "media/reader/codec/demuxrecords.h"

#include <QDebug>

#include <cstring>
#include <limits>

namespace Media {

DemuxBufStream::User::~User() = default;

DemuxBufStream::DemuxBufStream(User *user) : m_user(user) {}

DemuxBufStream::~DemuxBufStream() = default;

quint32 DemuxBufStream::copyBytes(const uchar *data, quint32 size)
{
    if (m_havePending)
        qWarning() << "MainConceptDemuxBufStream: overwriting data";
    m_pending.reset();
    m_havePending = false;
    // Packet sizes are signed; an access unit cannot be larger than that.
    if (size > quint32(std::numeric_limits<int>::max() - OwnedPacket::Padding) || (size > 0 && !data)) {
        qWarning() << "MainConceptDemuxBufStream: bad access unit size" << size;
        return 0;
    }
    // Set even when no bytes are copied: a null packet with this flag set is a unit whose user
    // wants just the time stamp.
    m_havePending = true;
    m_pendingSize = size;
    if (m_user && !m_user->wantsBytes())
        return size;
    auto packet = std::make_unique<OwnedPacket>(int(size));
    if (size > 0)
        std::memcpy(packet->section().data(), data, size);
    m_pending = std::move(packet);
    return size;
}

quint32 DemuxBufStream::auxInfo(quint32, quint32 infoId, const void *info, quint32 infoSize)
{
    if (infoId != DemuxAccessUnitInfo::Id || !m_havePending)
        return 0;
    if (!info || infoSize < sizeof(DemuxAccessUnitInfo)) {
        qWarning() << "MainConceptDemuxBufStream: short access unit information" << infoSize;
        return 0;
    }
    const auto *unit = static_cast<const DemuxAccessUnitInfo *>(info);
    // A mismatch is only reported; the packet keeps the size that was copied.
    if (unit->size != m_pendingSize)
        qWarning() << "MainConceptDemuxBufStream: size mismatch" << unit->size << m_pendingSize;
    const bool randomAccess = (unit->flags & DemuxAccessUnitInfo::RandomAccess) != 0;
    // Stored before the user is called, so that lastPosition() already tells of this unit inside
    // onPacket.
    m_lastPosition = unit->position;
    if (m_user)
        m_user->onPacket(std::move(m_pending), unit->pts, randomAccess);
    m_pending.reset();
    m_havePending = false;
    return 0;
}

} // namespace Media
