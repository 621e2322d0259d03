#pragma once

#include "media/reader/mov/movatomtobytestream.h"

#include <QMap>

namespace Media {

//! Rewrites H.264 samples stored with length prefixes ("avc1" with "avcC")
//! into Annex-B byte streams: units after start codes, and the stored
//! sequence and picture parameter sets in front of the first I slice of a
//! sample that does not carry its own.
class MovAvcToH264ByteStream : public MovAtomToByteStream
{
public:
    std::unique_ptr<AbstractPacket> transform(int sampleIndex, std::unique_ptr<AbstractPacket> packet) override;
    bool parseConfig(const QByteArray &config) override;
    bool readParameterSets(int count, const Mem::Section &config, Binary::BitReader &reader) override;
    QList<Mem::Section> splitNals(const Mem::Section &sample) override;

    //! The Annex-B form of one sample's units.
    Mem::Section rebuildEncodedNals(int sampleIndex, const QMap<int, QList<Mem::Section>> &parameterSets,
                                    const QList<Mem::Section> &units);
    //! The stored sets by NAL unit type: 7 the sequence, 8 the picture parameter sets.
    const QMap<int, QList<Mem::Section>> &parameterSets() const { return m_parameterSets; }

private:
    bool readSets(int type, int count, const Mem::Section &config, Binary::BitReader &reader);

    QMap<int, QList<Mem::Section>> m_parameterSets;
};

} // namespace Media
