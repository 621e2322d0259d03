#pragma once

#include "media/framesize.h"
#include "media/ownedpicture.h"
#include "media/picture.h"
#include "media/pictureconverter.h"

#include <QLoggingCategory>

#include <memory>

namespace Media {

Q_DECLARE_LOGGING_CATEGORY(lcCodecPictureConverter)

//! Converts pictures of one pixel packing and size into another packing and
//! size in one step, through the picture conversions' converter (a
//! Media::PictureConverter kept while the pair stays the same). It serves
//! the packed and planar 4:2:2 and 4:4:4 packings, "rgb", "argb16",
//! "rgb16p", "rgb12p" and 4:2:0 planar; any other is refused at
//! initialisation.
class CodecPictureConverter
{
public:
    CodecPictureConverter(const FrameSize &sourceSize, PixelPacking sourcePacking, const FrameSize &destinationSize,
                          PixelPacking destinationPacking);
    virtual ~CodecPictureConverter();
    CodecPictureConverter(const CodecPictureConverter &) = delete;
    CodecPictureConverter &operator=(const CodecPictureConverter &) = delete;

    //! False (with a warning) when a packing is not served.
    bool initialize();
    bool uninitialize();
    //! Writes the destination's active area from the source's; false (the
    //! destination then holds no new picture) when the conversion failed.
    bool convert(const Picture &source, Picture &destination);

    bool isInitialized() const { return m_initialized; }
    FrameSize sourceSize() const { return m_sourceSize; }
    PixelPacking sourcePacking() const { return m_sourcePacking; }
    FrameSize destinationSize() const { return m_destinationSize; }
    PixelPacking destinationPacking() const { return m_destinationPacking; }

    //! The converter's colour-space code of a packing; 0 for one it does not serve.
    static int packingCode(PixelPacking packing);

    //! Converts through the caller's converter, reusing it while the active
    //! sizes and packings stay the same and replacing it otherwise; a
    //! converter whose initialisation fails is dropped, so the next call tries
    //! again. "yuvmatrox422_10" to "uyvy10" goes through an intermediate
    //! "uyvy10" picture of the source's size. Returns whether the destination
    //! now holds the converted picture.
    static bool convertWithConverter(Picture &destination, const Picture &source,
                                     std::unique_ptr<CodecPictureConverter> &holder);

private:
    bool m_initialized = false;
    FrameSize m_sourceSize;
    PixelPacking m_sourcePacking;
    FrameSize m_destinationSize;
    PixelPacking m_destinationPacking;
    PictureConverter::Holder m_converter;
    std::unique_ptr<OwnedPicture> m_scratch;
};

} // namespace Media
