/*
 * Allocates the memory a decoder writes one picture into and describes the same bytes twice: as
 * plane pointers and strides in the record, and as a Picture. The constructor picks the fourcc,
 * asks planeLayoutFor() for the offsets, aligns the buffer and fills both views. A failed layout
 * or allocation ends it early with a null picture, so isValid() tells whether the frame can be
 * used.
 */
#include "media/reader/codec/codecframe.h"

#include "media/reader/codec/codecassertion.h"

namespace Media {

CodecFrame::CodecFrame(PixelPacking packing, int dominance, int physicalDominance, const FrameGeometry &geometry,
                       int bitDepth, bool yuv)
{
    quint32 fourcc = 0;
    switch (bitDepth) {
    // 8-bit 4:2:0 keeps its own layout: the decoder's planes are copied as they are.
    case 8: fourcc = packing == PackingYuv420p ? fourccCode("I420") : fourccCode("YV16"); break;
    case 10: fourcc = fourccCode("v210"); break;
    case 12: fourcc = yuv ? fourccCode("W412") : fourccCode("R36P"); break;
    default: raiseAssertion(QStringLiteral("Invalid bitdepth"), __LINE__, "media/reader/codec/codecframe");
    }
    const FrameSize size = geometry.size();
    if (size.width() <= 0 || size.height() <= 0
        || planeLayoutFor(m_layout, quint32(size.width()), quint32(size.height()), fourcc, 0) != 0)
        return;
    m_block = Mem::Section::allocate(m_layout.totalSize + 15);
    if (!m_block)
        return;
    const Mem::Section whole = Mem::Section::whole(m_block);
    const quintptr address = reinterpret_cast<quintptr>(m_block->data());
    // The 15 spare bytes allocated above leave room for this move to a multiple of 16: an address
    // with remainder 8 skips 8 bytes, an aligned one (16 - 0) % 16 = 0.
    const quint32 skip = quint32((16 - address % 16) % 16);
    const Mem::Section buffer = whole.from(skip);
    uchar *start = buffer.data();
    m_record.width = m_layout.width;
    m_record.height = m_layout.height;
    m_record.fourcc = fourcc;
    for (quint32 i = 0; i < m_layout.planeCount && i < 4; ++i) {
        // Raw pointers into m_block: a copy of the record does not keep the memory alive.
        m_record.plane[i] = start + m_layout.offset[i];
        m_record.stride[i] = m_layout.stride[i];
    }
    if (m_layout.planeCount == 1) {
        m_picture = Picture(packing, dominance, physicalDominance, geometry, buffer.left(m_layout.totalSize),
                            m_layout.stride[0], ColorTable());
    } else if (m_layout.planeCount == 3) {
        // o2 - o1 serves as the length of both chroma planes, so the layout must give them equal
        // sizes and place them back to back.
        const quint32 o1 = m_layout.offset[1], o2 = m_layout.offset[2];
        const Mem::Section plane0 = buffer.mid(0, o1);
        const Mem::Section plane1 = buffer.mid(o1, o2 - o1);
        const Mem::Section plane2 = buffer.mid(o2, o2 - o1);
        // "YV16" stores V before U: the picture's second plane is the third in memory.
        if (fourcc == fourccCode("YV16"))
            m_picture = Picture(packing, dominance, physicalDominance, geometry, plane0, m_layout.stride[0], plane2,
                                m_layout.stride[2], plane1, m_layout.stride[1]);
        else
            m_picture = Picture(packing, dominance, physicalDominance, geometry, plane0, m_layout.stride[0], plane1,
                                m_layout.stride[1], plane2, m_layout.stride[2]);
    }
}

void CodecFrame::create(std::unique_ptr<CodecFrame> &holder, PixelPacking packing, int dominance,
                        int physicalDominance, const FrameGeometry &geometry, int bitDepth, bool yuv)
{
    // The new frame is complete before the old one is released, so a throw for a bad depth leaves
    // the holder as it was; for a moment both buffers exist.
    holder = std::make_unique<CodecFrame>(packing, dominance, physicalDominance, geometry, bitDepth, yuv);
}

std::shared_ptr<OwnedPicture> CodecFrame::sharedPicture() const
{
    if (m_picture.isNull())
        return nullptr;
    return OwnedPicture::sharedCopy(m_picture);
}

} // namespace Media
