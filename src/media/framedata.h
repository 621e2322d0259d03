#pragma once

#include "util/memsection.h"

namespace Media {

//! The data part of a decoded frame: a data-encoding id, the bits and count
//! the reader supplies with it, and the bytes, whose memory it keeps alive.
class FrameData
{
public:
    FrameData() = default;
    FrameData(int count, int encoding, int bits, const Mem::Section &section)
        : m_encoding(encoding), m_bits(bits), m_count(count), m_section(section),
          m_keepAlive(section.blockRef().lock())
    {
    }

    int encoding() const { return m_encoding; }
    int bits() const { return m_bits; }
    int count() const { return m_count; }
    const Mem::Section &section() const { return m_section; }
    bool isEmpty() const { return m_section.isNull() || m_section.size() == 0; }

private:
    qint32 m_encoding = 1;
    qint32 m_bits = 0;
    qint32 m_count = 0;
    Mem::Section m_section;
    Mem::BlockPtr m_keepAlive;
};

} // namespace Media
