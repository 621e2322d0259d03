#pragma once

#include "media/reader/mov/packettransformer.h"
#include "util/bitreader.h"
#include "util/memsection.h"

#include <QByteArray>
#include <QList>

namespace Media {

//! Base of the transformers that turn samples of length-prefixed NAL units
//! (the "avcC" and "hvcC" forms of QuickTime and MP4) into Annex-B byte
//! streams. Parameter sets and units are views into the configuration and
//! the sample; each sample is assembled in one reusable scratch buffer sized
//! to exactly what it needs, then copied into the packet handed on.
class MovAtomToByteStream : public PacketTransformer
{
public:
    MovAtomToByteStream();
    ~MovAtomToByteStream() override;
    MovAtomToByteStream(const MovAtomToByteStream &) = delete;
    MovAtomToByteStream &operator=(const MovAtomToByteStream &) = delete;

    //! Reads the decoder configuration record; false when it cannot be used.
    virtual bool parseConfig(const QByteArray &config) = 0;
    //! Reads the parameter sets after the record's header.
    virtual bool readParameterSets(int count, const Mem::Section &config, Binary::BitReader &reader) = 0;
    //! The NAL units of a sample, without their length prefixes.
    virtual QList<Mem::Section> splitNals(const Mem::Section &sample) = 0;

    int nalLengthSize() const { return m_nalLengthSize; }
    //! Makes the scratch buffer at least that size (a new one of exactly that
    //! size when it is smaller).
    void ensureScratch(quint32 size);
    //! The capacity of the scratch buffer (0 before the first sample).
    quint32 scratchSize() const { return m_scratch.size(); }

    //! The four-byte start code 00 00 00 01; its last three bytes are the short one.
    static Mem::Section startCode();
    static Mem::Section shortStartCode();

protected:
    //! Keeps a copy of the record and a section over it.
    void setConfig(const QByteArray &config);
    //! Splits a sample into units by their length prefixes, with the
    //! warnings under `name` ("MovAvcToH264ByteStream ..."). `keep` says
    //! whether a unit goes to the output.
    QList<Mem::Section> splitLengthPrefixed(const Mem::Section &sample, const QString &name,
                                            bool (*keep)(const Mem::Section &unit));
    //! Writes the start codes and units into the scratch buffer (sized to
    //! fit) and returns what was written.
    Mem::Section assemble(const QList<QPair<Mem::Section, Mem::Section>> &pieces);
    //! A new packet holding a copy of the bytes.
    static std::unique_ptr<AbstractPacket> packetOf(const Mem::Section &bytes);

    QByteArray m_config;
    Mem::BlockPtr m_configBlock;
    Mem::Section m_configSection;
    qint32 m_nalLengthSize = 0;

private:
    Mem::BlockPtr m_scratchBlock;
    Mem::Section m_scratch;
};

} // namespace Media
