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
