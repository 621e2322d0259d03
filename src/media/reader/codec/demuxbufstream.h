#pragma once

#include "media/reader/codec/codecbufstreambase.h"

#include <memory>

namespace Media {

class OwnedPacket;

//! The buffer stream the demultiplexer writes one elementary stream into:
//! the bytes of each access unit become an owned packet, handed to the user
//! with its presentation time stamp (27 MHz ticks) and random-access flag
//! when the access unit's information arrives.
class DemuxBufStream final : public CodecBufStreamBase
{
public:
    class User
    {
    public:
        virtual ~User();
        //! `packet` is null when the user wanted no bytes (wantsBytes).
        virtual void onPacket(std::unique_ptr<OwnedPacket> packet, qint64 pts, bool randomAccess) = 0;
        //! False while the user would drop the bytes (a scan sees only the
        //! time stamps): they are then not copied.
        virtual bool wantsBytes() const { return true; }
    };

    explicit DemuxBufStream(User *user);
    ~DemuxBufStream() override;

    quint32 copyBytes(const uchar *data, quint32 size) override;
    quint32 chunkSize() override { return 1024; }
    quint32 auxInfo(quint32 offset, quint32 infoId, const void *info, quint32 infoSize) override;
    //! The file position of the access unit handed over last (-1 when not known).
    qint64 lastPosition() const { return m_lastPosition; }

private:
    User *m_user;
    qint64 m_lastPosition = -1;
    std::unique_ptr<OwnedPacket> m_pending;
    bool m_havePending = false;
    quint32 m_pendingSize = 0;
};

} // namespace Media
