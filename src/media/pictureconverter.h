#pragma once

#include "media/picture.h"

#include <QRect>

#include <memory>

struct SwsContext;

namespace Media {

class ConversionPlacement;

//! The general colour-space converter behind the picture conversions: a
//! libswscale context for one pair of area sizes, packings and Y'CbCr matrix.
//! A caller may keep one in a holder; a holder that lets one go hands it to a
//! small process-wide cache, so a context is not made anew for every frame.
class PictureConverter
{
public:
    class Holder
    {
    public:
        Holder();
        ~Holder();
        Holder(const Holder &) = delete;
        Holder &operator=(const Holder &) = delete;

        bool isEmpty() const { return !m_converter; }

    private:
        friend class PictureConverter;
        void reset(std::unique_ptr<PictureConverter> converter);
        std::unique_ptr<PictureConverter> m_converter;
    };

    ~PictureConverter();

    //! Writes the destination area of the placement from its source area;
    //! nothing else of the destination changes, and nothing outside either
    //! picture's planes is read or written (libswscale's vector code runs over
    //! the ends of lines, so it works in padded memory where the pictures'
    //! own planes leave no room). False, with a warning, when no converter
    //! serves the pair or libswscale fails (the destination is then not
    //! converted).
    static bool convert(Picture &destination, const Picture &source, const ConversionPlacement &placement,
                        Holder &holder);
    //! True when the packing has a libswscale layout.
    static bool handles(PixelPacking packing);
    //! Bytes past the end of a line that libswscale may write or read.
    static constexpr int LineOverrun = 64;

    struct Margins
    {
        int top = 0;
        int bottom = 0;
        int left = 0;
        int right = 0;
    };
    //! Where the two areas lie in their frames, by the converter's margin rules.
    static void verticalMargins(const FrameSize &sourceFrame, const QRect &sourceArea, const FrameSize &destFrame,
                                const QRect &destArea, Margins &source, Margins &dest);
    static void horizontalMargins(const FrameSize &sourceFrame, const QRect &sourceArea, const FrameSize &destFrame,
                                  const QRect &destArea, Margins &source, Margins &dest);

private:
    struct Key
    {
        QSize sourceSize;
        PixelPacking sourcePacking;
        QSize destSize;
        PixelPacking destPacking;
        YcbcrMatrix matrix;
        bool operator==(const Key &o) const
        {
            return sourceSize == o.sourceSize && sourcePacking == o.sourcePacking && destSize == o.destSize
                   && destPacking == o.destPacking && matrix == o.matrix;
        }
    };
    struct Scratch;

    explicit PictureConverter(const Key &key);
    bool isValid() const { return m_context != nullptr; }
    bool run(Picture &destination, const Picture &source, const QRect &sourceArea, const QRect &destArea);
    static std::unique_ptr<PictureConverter> take(const Key &key);
    static void recycle(std::unique_ptr<PictureConverter> converter);

    Key m_key;
    ::SwsContext *m_context = nullptr;
    std::unique_ptr<Scratch> m_sourceScratch;
    std::unique_ptr<Scratch> m_destScratch;
};

} // namespace Media
