/*
 * Turns H.264 samples whose units carry length prefixes into samples with start codes. parseConfig
 * has to run first: it reads the size of the length prefix and fills m_parameterSets through
 * readParameterSets and readSets. For a sample, transform cuts the packet into units with
 * splitNals, lets rebuildEncodedNals pick the start codes and insert the stored sets, and wraps
 * the assembled bytes in a new packet.
 */
#include "media/reader/mov/movavctoh264bytestream.h"

#include "media/reader/h264parser.h"

#include <QDebug>

namespace Media {

namespace {

constexpr int SequenceParameterSet = 7;
constexpr int PictureParameterSet = 8;
constexpr int AccessUnitDelimiter = 9;

//! The unit's type when it is one this stream knows, else 0.
int knownType(quint8 type)
{
    // Type 13 and types 16 to 19, for example, become 0, which rebuildEncodedNals treats as an
    // ordinary unit with the short start code.
    return (type >= 1 && type <= 12) || type == 14 || type == 15 || type == 20 || type == 21 ? type : 0;
}

} // namespace

bool MovAvcToH264ByteStream::parseConfig(const QByteArray &config)
{
    setConfig(config);
    // readSets appends, so without this a second configuration would add its sets to those of the
    // first.
    m_parameterSets.clear();
    Binary::BitReader reader(m_configSection);
    const Binary::Result<quint32> version = reader.readBits(8);
    if (!version.ok)
        return false;
    if (version.value != 1) {
        qWarning() << "MovAvcToH264ByteStream: only handle version 1";
        return false;
    }
    // The profile, compatibility and level bytes are not needed here; the six bits after them are
    // reserved.
    if (!reader.skipBits(8) || !reader.skipBits(8) || !reader.skipBits(8) || !reader.skipBits(6)) {
        qWarning() << "MovAvcToH264ByteStream: config too short";
        return false;
    }
    const Binary::Result<quint32> lengthSize = reader.readBits(2);
    if (!lengthSize.ok)
        return false;
    // The field holds the size minus one: a stored 3 means length prefixes of four bytes.
    m_nalLengthSize = int(lengthSize.value) + 1;
    // Three reserved bits share a byte with the 5-bit count that readParameterSets reads next.
    // Together that is 8 + 24 + 6 + 2 + 3 + 5 = 48 bits, so the first set's length begins on a
    // byte boundary, which readSets needs for bytePosition.
    if (!reader.skipBits(3)) {
        qWarning() << "MovAvcToH264ByteStream: config too short";
        return false;
    }
    return readParameterSets(0, m_configSection, reader);
}

bool MovAvcToH264ByteStream::readParameterSets(int, const Mem::Section &config, Binary::BitReader &reader)
{
    // The counts come from the reader and not from the unnamed argument. The picture set count
    // lies right behind the last sequence set, so the order of the two reads is fixed.
    const Binary::Result<quint32> sequenceSets = reader.readBits(5);
    if (!sequenceSets.ok || !readSets(SequenceParameterSet, int(sequenceSets.value), config, reader))
        return false;
    const Binary::Result<quint32> pictureSets = reader.readBits(8);
    if (!pictureSets.ok)
        return false;
    return readSets(PictureParameterSet, int(pictureSets.value), config, reader);
}

bool MovAvcToH264ByteStream::readSets(int type, int count, const Mem::Section &config, Binary::BitReader &reader)
{
    for (int i = 0; i < count; ++i) {
        const Binary::Result<quint32> length = reader.readBits(16);
        if (!length.ok)
            return false;
        const quint32 at = quint32(reader.bytePosition());
        // The sizes are unsigned: without the comparison, a position past the end would wrap to a
        // huge remainder.
        const quint32 available = at < config.size() ? config.size() - at : 0;
        m_parameterSets[type] << config.mid(at, qMin(length.value, available));
        if (!reader.skipBits(int(length.value) * 8))
            return false;
    }
    return true;
}

QList<Mem::Section> MovAvcToH264ByteStream::splitNals(const Mem::Section &sample)
{
    return splitLengthPrefixed(sample, QStringLiteral("MovAvcToH264ByteStream"), nullptr);
}

Mem::Section MovAvcToH264ByteStream::rebuildEncodedNals(int sampleIndex,
                                                        const QMap<int, QList<Mem::Section>> &parameterSets,
                                                        const QList<Mem::Section> &units)
{
    QList<QPair<Mem::Section, Mem::Section>> pieces;
    bool sequenceSetSeen = false;
    bool pictureSetSeen = false;
    bool firstIHandled = false;
    for (const Mem::Section &unit : units) {
        quint8 refIdc = 0;
        quint8 type = 0;
        quint8 sliceType = 255;
        H264::parseNalUnit(unit, refIdc, type, sliceType);
        const int known = knownType(type);
        const bool isIFrame = sliceType == 2 || sliceType == 7;
        if (isIFrame)
            qDebug() << "::isIFrame (MovAvcToH264ByteStream) Found I frame/slice at " << sampleIndex;
        if (isIFrame && !firstIHandled) {
            if (!sequenceSetSeen) {
                for (const Mem::Section &set : parameterSets.value(SequenceParameterSet))
                    pieces.append({startCode(), set});
            }
            if (!pictureSetSeen) {
                for (const Mem::Section &set : parameterSets.value(PictureParameterSet))
                    pieces.append({startCode(), set});
            }
            pieces.append({shortStartCode(), unit});
            firstIHandled = true;
            continue;
        }
        if (known == SequenceParameterSet) {
            qWarning() << "MovAvcToH264ByteStream::rebuildEncodedNals Found SPS in stream, will be used instead of "
                          "the one found in the Mov Header";
            sequenceSetSeen = true;
        } else if (known == PictureParameterSet) {
            qWarning() << "MovAvcToH264ByteStream::rebuildEncodedNals Found PPS in stream, will be used instead of "
                          "the one found in the Mov Header";
            pictureSetSeen = true;
        }
        const bool longCode =
            known == SequenceParameterSet || known == PictureParameterSet || known == AccessUnitDelimiter;
        pieces.append({longCode ? startCode() : shortStartCode(), unit});
    }
    return assemble(pieces);
}

std::unique_ptr<AbstractPacket> MovAvcToH264ByteStream::transform(int sampleIndex,
                                                                  std::unique_ptr<AbstractPacket> packet)
{
    const Mem::Section bytes = packet ? packet->data() : Mem::Section();
    const QList<Mem::Section> units = splitNals(bytes);
    const Mem::Section out = rebuildEncodedNals(sampleIndex, m_parameterSets, units);
    // The units are views into the packet: it goes only after the copy.
    std::unique_ptr<AbstractPacket> result = packetOf(out);
    packet.reset();
    return result;
}

} // namespace Media
