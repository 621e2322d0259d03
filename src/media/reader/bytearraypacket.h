#pragma once

#include "media/packet.h"

#include <QByteArray>

namespace Media {

//! A packet that owns the bytes a reader read into a QByteArray (MXF and
//! camera-raw essence). Zero bytes follow the data, as decoders may read a
//! little past the end. The bytes belong to the packet's block, so whoever
//! holds that block (a frame's raw essence) keeps them after the packet.
class ByteArrayPacket : public AbstractPacket
{
public:
    //! Bytes handed over (moved in) are padded in place, not copied.
    explicit ByteArrayPacket(QByteArray bytes);
    ~ByteArrayPacket() override;
    ByteArrayPacket(const ByteArrayPacket &) = delete;
    ByteArrayPacket &operator=(const ByteArrayPacket &) = delete;

    //! A view of exactly the bytes given; null for an empty packet.
    Mem::Section data() const override { return m_section; }
    int size() const { return m_size; }

private:
    int m_size;
    Mem::BlockPtr m_block;
    Mem::Section m_section;
};

} // namespace Media
