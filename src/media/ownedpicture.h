#pragma once

#include "media/codecframelayout.h"
#include "media/picture.h"

#include <memory>

namespace Media {

//! Owns the memory of a picture: one block holds all its planes. Copies
//! share the block.
class OwnedPicture
{
public:
    OwnedPicture() = default;
    //! Tight planes for the packing and frame size.
    OwnedPicture(PixelPacking packing, int dominance, int physicalDominance, const FrameGeometry &geometry,
                 const ColorTable &colorTable);
    //! The buffer a codec library asked for.
    OwnedPicture(PixelPacking packing, int dominance, int physicalDominance, const FrameGeometry &geometry,
                 const CodecFrameLayout &layout, const ColorTable &colorTable);
    //! A copy of the source's pixels in a buffer of its own (aspect ratio not kept).
    explicit OwnedPicture(const Picture &source);

    static std::shared_ptr<OwnedPicture> sharedCopy(const Picture &source);
    //! The source itself, kept alive by references to its planes' blocks, when
    //! its producer keeps a held block (Picture::keepsBufferWhileHeld); else
    //! null.
    static OwnedPicture holding(const Picture &source);
    //! A copy in tight planes of its own, one plain copy per plane (whole
    //! planes at once where the strides agree); aspect ratio and matrix kept.
    static OwnedPicture plainCopy(const Picture &source);
    //! Whether copyPixelsFrom() takes the source: same packing, field order,
    //! geometry and planes.
    bool takesPixelsOf(const Picture &source) const;
    //! Writes the source's pixels over this picture's own, with its palette,
    //! aspect ratio and matrix; false (nothing written) when it does not take
    //! them. Every copy of this picture sees the new pixels.
    bool copyPixelsFrom(const Picture &source);

    Picture &picture() { return m_picture; }
    const Picture &picture() const { return m_picture; }
    //! The block of the first plane (of every plane, but for a held picture
    //! whose producer put its planes in blocks of their own).
    Mem::Section wholeBuffer() const;
    Plane plane(int index) const;
    bool isNull() const { return m_picture.isNull(); }

private:
    Mem::BlockPtr m_buffer;
    // The other planes' blocks of a held picture, where they differ.
    Mem::BlockPtr m_planeBlocks[2];
    Picture m_picture;
};

} // namespace Media
