#pragma once

#include "media/picture.h"

#include <QRect>

#include <memory>

struct SwsContext;

namespace Media {

class ConversionPlacement;

//! The general colour-space converter behind the picture conversions: a
//! libswscale context for one pair of area sizes and packings, kept by the
//! caller in a holder and reused while the pair stays the same.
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
        std::unique_ptr<PictureConverter> m_converter;
    };

    ~PictureConverter();

    //! Writes the destination area of the placement from its source area;
    //! nothing else of the destination changes. False when no converter serves
    //! the pair (nothing is written then).
    static bool convert(Picture &destination, const Picture &source, const ConversionPlacement &placement,
                        Holder &holder);
    //! True when the packing has a libswscale layout.
    static bool handles(PixelPacking packing);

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
        bool operator==(const Key &o) const
        {
            return sourceSize == o.sourceSize && sourcePacking == o.sourcePacking && destSize == o.destSize
                   && destPacking == o.destPacking;
        }
    };
    explicit PictureConverter(const Key &key);
    bool isValid() const { return m_context != nullptr; }

    Key m_key;
    ::SwsContext *m_context = nullptr;
};

} // namespace Media
