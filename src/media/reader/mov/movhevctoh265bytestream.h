#pragma once

#include "media/reader/mov/movatomtobytestream.h"

namespace Media {

//! Rewrites H.265 samples stored with length prefixes ("hvc1"/"hev1" with
//! "hvcC") into Annex-B byte streams, drops the units the decoder is not
//! given, and puts every unit of the configuration record in front of the
//! track's first sample.
class MovHevcToH265ByteStream : public MovAtomToByteStream
{
public:
    // Unit types: the skipped leading pictures (RASL); the random-access
    // pictures, from a broken link with leading pictures to a clean random
    // access; the parameter sets; the first type that is no picture.
    static constexpr int SkippedLeadingNoReference = 8, SkippedLeadingReference = 9;
    static constexpr int BrokenLinkWithLeading = 16, CleanRandomAccess = 21;
    static constexpr int VideoParameterSet = 32, PictureParameterSet = 34, FirstNonPicture = 32;

    //! The type of a unit from its first header byte.
    static int unitType(uchar firstByte) { return (firstByte >> 1) & 0x3F; }

    std::unique_ptr<AbstractPacket> transform(int sampleIndex, std::unique_ptr<AbstractPacket> packet) override;
    bool parseConfig(const QByteArray &config) override;
    bool readParameterSets(int count, const Mem::Section &config, Binary::BitReader &reader) override;
    QList<Mem::Section> splitNals(const Mem::Section &sample) override;

    Mem::Section rebuildEncodedNals(const QList<Mem::Section> &parameterSets, const QList<Mem::Section> &units);
    //! Every unit of every array of the record, in record order.
    const QList<Mem::Section> &parameterSets() const { return m_parameterSets; }

private:
    QList<Mem::Section> m_parameterSets;
};

} // namespace Media
