/*
 * Holds the shared steps from length-prefixed NAL units to a start-code byte stream: a sample is
 * split into views, start codes and units are joined in the scratch buffer, and the result is
 * copied into a packet. The length size must be set before splitting. The next assembly reuses the
 * scratch buffer, so the bytes must be copied out before it.
 */
#include "media/reader/mov/movatomtobytestream.h"

#include <QDebug>

namespace Media {

namespace {

const uchar startCodeBytes[4] = {0, 0, 0, 1};

} // namespace

MovAtomToByteStream::MovAtomToByteStream() = default;

MovAtomToByteStream::~MovAtomToByteStream() = default;

Mem::Section MovAtomToByteStream::startCode()
{
    // Wrapped once and shared by the callers. The bytes are constant, so nothing may write through
    // the section.
    static const Mem::BlockPtr block = Mem::Section::wrap(const_cast<uchar *>(startCodeBytes), 4);
    return Mem::Section::whole(block);
}

Mem::Section MovAtomToByteStream::shortStartCode()
{
    return startCode().right(3);
}

void MovAtomToByteStream::setConfig(const QByteArray &config)
{
    m_config = config;
    // The section refers to the copy's bytes, which are never changed afterwards.
    m_configBlock = Mem::Section::wrap(const_cast<char *>(m_config.constData()), quint32(m_config.size()));
    m_configSection = Mem::Section::whole(m_configBlock);
}

void MovAtomToByteStream::ensureScratch(quint32 size)
{
    // The buffer only grows: requests for 100, 80 and 200 bytes allocate twice.
    if (m_scratchBlock && m_scratch.size() >= size)
        return;
    m_scratchBlock = Mem::Section::allocate(size);
    m_scratch = m_scratchBlock ? Mem::Section::whole(m_scratchBlock) : Mem::Section();
}

QList<Mem::Section> MovAtomToByteStream::splitLengthPrefixed(const Mem::Section &sample, const QString &name,
                                                             bool (*keep)(const Mem::Section &unit))
{
    QList<Mem::Section> units;
    const int prefix = m_nalLengthSize;
    if (prefix < 1 || prefix > 4) {
        qWarning().noquote() << name << "has no NAL length size";
        return units;
    }
    const uchar *bytes = sample.constData();
    if (!bytes)
        return units;
    quint32 at = 0;
    const quint32 size = sample.size();
    while (at < size) {
        if (size - at < quint32(prefix)) {
            qWarning().noquote() << name << "not enough bytes for NAL length";
            break;
        }
        // The prefix is big-endian: with a size of 2, the bytes 01 02 give 258.
        quint32 length = 0;
        for (int i = 0; i < prefix; ++i)
            length = (length << 8) | bytes[at + quint32(i)];
        // A bad length ends the splitting, but the units found before it are still returned.
        if (qint32(length) < 0) {
            qWarning().noquote() << name << "NAL size invalid.";
            break;
        }
        // Compared by subtraction because at + prefix + length could wrap in 32 bits. The check
        // above guarantees that size - at is at least the prefix.
        if (length > size - at - quint32(prefix)) {
            qWarning().noquote() << name << "NAL size past end of packet.";
            break;
        }
        const Mem::Section unit = sample.mid(at + quint32(prefix), length);
        if (!keep || keep(unit))
            units << unit;
        at += quint32(prefix) + length;
    }
    return units;
}

Mem::Section MovAtomToByteStream::assemble(const QList<QPair<Mem::Section, Mem::Section>> &pieces)
{
    // Summed in 64 bits, so that the limit is tested before the total is narrowed.
    quint64 total = 0;
    for (const auto &piece : pieces)
        total += quint64(piece.first.size()) + piece.second.size();
    if (total > 0xFFFFFFF0u) {
        qWarning() << "MovAtomToByteStream: sample of" << total << "bytes too large";
        return Mem::Section();
    }
    ensureScratch(quint32(total));
    Mem::SectionWriter writer(m_scratch);
    for (const auto &piece : pieces) {
        writer.write(piece.first);
        writer.write(piece.second);
    }
    return writer.written();
}

std::unique_ptr<AbstractPacket> MovAtomToByteStream::packetOf(const Mem::Section &bytes)
{
    auto packet = std::make_unique<OwnedPacket>(int(bytes.size()));
    if (bytes.size() > 0)
        packet->data().setFrom(bytes);
    return packet;
}

} // namespace Media
