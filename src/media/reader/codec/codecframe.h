#pragma once

#include "media/ownedpicture.h"
#include "media/picture.h"
#include "media/reader/codec/codecrecords.h"
#include "media/reader/codec/planelayout.h"

#include <memory>

namespace Media {

//! The target a codec-layer decoder writes its pictures into: one 16-byte
//! aligned buffer laid out for a fourcc chosen by bit depth ("YV16" for 8,
//! "I420" for 8-bit `PackingYuv420p`, "v210" for 10, "W412" (YUV) or "R36P"
//! (RGB) for 12), the frame record that
//! tells the stream where the planes are, and a picture over the same bytes.
//! When the size cannot be laid out (zero, or an odd width), the frame has
//! no planes and its picture is null.
class CodecFrame
{
public:
    //! Throws Exceptions::KelmError ("Invalid bitdepth") for a depth other than 8, 10 or 12.
    CodecFrame(PixelPacking packing, int dominance, int physicalDominance, const FrameGeometry &geometry, int bitDepth,
               bool yuv);
    static void create(std::unique_ptr<CodecFrame> &holder, PixelPacking packing, int dominance, int physicalDominance,
                       const FrameGeometry &geometry, int bitDepth, bool yuv);

    bool isValid() const { return !m_picture.isNull(); }
    CodecFrameRecord &codecRecord() { return m_record; }
    const PlaneLayout &layout() const { return m_layout; }
    const Picture &picture() const { return m_picture; }
    //! An owned copy of the picture's pixels.
    std::shared_ptr<OwnedPicture> sharedPicture() const;

private:
    Mem::BlockPtr m_block;
    PlaneLayout m_layout;
    CodecFrameRecord m_record;
    Picture m_picture;
};

} // namespace Media
