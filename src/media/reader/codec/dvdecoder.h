#pragma once

#include "media/reader/codec/packedframedecoder.h"

namespace Media {

//! Decodes DV (DV25, DV50, DVCPRO HD). It works out the exact DV format from
//! the essence, because containers often label DV only generically; a
//! container's own specific label must agree with it (only the scan of the
//! DVCPRO HD 1080 formats may differ: then the container's wins).
class DvDecoder : public PackedFrameDecoder
{
public:
    explicit DvDecoder(const Encoding &encoding);
    ~DvDecoder() override;

    //! 1 (initialisation data wanted) when the decoder opened, else 0.
    int initialize() override;
    int initializeWithData(const Mem::Section &packet, int &used) override;

    //! The DV encoding the packet's header names, with the aspect ratio of
    //! standard definition; null when it names none.
    static Encoding encodingFromData(const Mem::Section &packet);
};

} // namespace Media
