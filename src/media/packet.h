#pragma once

#include "util/memsection.h"

namespace Media {

//! One unit of essence as a stream hands it to a decoder.
class AbstractPacket
{
public:
    virtual ~AbstractPacket();
    virtual Mem::Section data() const = 0;
};

//! A packet over a buffer of its own whose bytes start on a 16-byte boundary
//! and are followed by zeros a decoder may read past the end.
class OwnedPacket : public AbstractPacket
{
public:
    static constexpr int Padding = 80;

    explicit OwnedPacket(int size);
    ~OwnedPacket() override;

    OwnedPacket(const OwnedPacket &) = delete;
    OwnedPacket &operator=(const OwnedPacket &) = delete;

    Mem::Section data() const override { return m_data; }
    const Mem::Section &section() const { return m_data; }

private:
    Mem::BlockPtr m_buffer;
    Mem::Section m_data;
};

} // namespace Media
