/*
 * Turns length-prefixed H.265 samples into byte streams in which start codes separate the units.
 * parseConfig walks the configuration record bit by bit for the size of the length prefixes and
 * hands the same reader to readParameterSets, which collects the record's units. After that,
 * transform handles one sample at a time: splitNals filters its units, rebuildEncodedNals puts
 * start codes before them, and the stored parameter sets go in front where decoding may begin. A
 * config must be parsed before the first sample, as both the prefix size and the sets come from
 * it.
 */
#include "media/reader/mov/movhevctoh265bytestream.h"

#include <QDebug>

namespace Media {

namespace {

constexpr int MinimumConfigSize = 32;
constexpr int DolbyVisionType = 62;

// The widths in bits of the record's header fields after its version, up to
// and including the length size and the number of arrays.
const int headerFields[] = {2, 1, 5, 32, 48, 8, 4, 12, 6, 2, 6, 2, 5, 3, 5, 3, 16, 2, 3, 1, 2, 8};
// Indexes into headerFields, counted from 0: entry 20 is the 2-bit length size, entry 21 the 8-bit
// array count. Adding or removing a width before them shifts both.
constexpr int LengthSizeField = 20;
constexpr int ArrayCountField = 21;

//! Whether the decoder is given the unit: VCL units and the parameter sets,
//! delimiters and SEI of types 0-9, 16-21 and 32-40.
bool keepUnit(const Mem::Section &unit)
{
    const uchar *bytes = unit.constData();
    if (unit.size() < 1 || !bytes)
        return false;
    // The type is the six bits below the top bit of the first byte: 0x40 gives 32, 0x26 gives 19.
    const int type = (bytes[0] >> 1) & 0x3F;
    if ((type >= 0 && type <= 9) || (type >= 16 && type <= 21) || (type >= 32 && type <= 40))
        return true;
    if (type == DolbyVisionType)
        qWarning() << "Unsupported Dolby Vision NALU, shall be ignored for now!";
    else
        qWarning() << "Unknown NALU, shall be ignored!";
    return false;
}

//! Whether the sample's pictures start at a random-access picture without
//! parameter sets of their own: decoding may start there after a seek, with
//! a decoder and a stream splitter that have seen no sets yet.
bool needsParameterSets(const QList<Mem::Section> &units)
{
    using Units = MovHevcToH265ByteStream;
    for (const Mem::Section &unit : units) {
        if (unit.size() < 1 || !unit.constData())
            continue;
        const int type = Units::unitType(unit.constData()[0]);
        if (type >= Units::VideoParameterSet && type <= Units::PictureParameterSet)
            return false;
        // The first picture decides. Types from 35 up are passed over, so a sample of types 35,
        // 39, 19 needs the sets, one of 32, 33, 34, 19 brings its own, and one of 35, 1 is no
        // place to start.
        if (type < Units::FirstNonPicture)
            return type >= Units::BrokenLinkWithLeading && type <= Units::CleanRandomAccess;
    }
    return false;
}

} // namespace

bool MovHevcToH265ByteStream::parseConfig(const QByteArray &config)
{
    setConfig(config);
    // Cleared before any check, so that a record refused here leaves no sets of an earlier one
    // behind.
    m_parameterSets.clear();
    if (config.size() < MinimumConfigSize) {
        qWarning() << "MovHevcToH265ByteStream: config too short";
        return false;
    }
    Binary::BitReader reader(m_configSection);
    const Binary::Result<quint32> version = reader.readBits(8);
    if (!version.ok)
        return false;
    if (version.value != 1) {
        qWarning() << "MovHevcToH265ByteStream: only handle version 1";
        return false;
    }
    int arrays = 0;
    for (int field = 0; field < int(sizeof headerFields / sizeof headerFields[0]); ++field) {
        const Binary::Result<quint64> value = reader.readBits64(headerFields[field]);
        if (!value.ok)
            continue;
        // The field stores the size less one: a value of 3 means prefixes of 4 bytes.
        if (field == LengthSizeField)
            m_nalLengthSize = int(value.value) + 1;
        else if (field == ArrayCountField)
            arrays = int(value.value);
    }
    return readParameterSets(arrays, m_configSection, reader);
}

bool MovHevcToH265ByteStream::readParameterSets(int count, const Mem::Section &config, Binary::BitReader &reader)
{
    for (int array = 0; array < count; ++array) {
        if (qint64(config.size()) - reader.bytePosition() < 8) {
            qWarning() << "MovHevcToH265ByteStream: element of array too short";
            return false;
        }
        // These three reads take up the one byte that heads an array. Its content is not used, but
        // it must be consumed to keep the reader on a byte boundary, which bytePosition() below
        // relies on.
        reader.readBits(1);
        reader.readBits(1);
        reader.readBits(6);
        const Binary::Result<quint32> units = reader.readBits(16);
        for (quint32 i = 0; i < (units.ok ? units.value : 0); ++i) {
            const Binary::Result<quint32> length = reader.readBits(16);
            if (!length.ok || length.value == 0) {
                qWarning() << "MovHevcToH265ByteStream: empty NALU";
                return false;
            }
            const quint32 at = quint32(reader.bytePosition());
            const quint32 available = at < config.size() ? config.size() - at : 0;
            // The length is cut to what the record still holds, so the section cannot reach past
            // its end.
            m_parameterSets << config.mid(at, qMin(length.value, available));
            if (!reader.skipBits(int(length.value) * 8)) {
                qWarning() << "MovHevcToH265ByteStream: NALU too short";
                return false;
            }
        }
    }
    return true;
}

QList<Mem::Section> MovHevcToH265ByteStream::splitNals(const Mem::Section &sample)
{
    return splitLengthPrefixed(sample, QStringLiteral("Media::MovHevcToH265ByteStream:"), &keepUnit);
}

Mem::Section MovHevcToH265ByteStream::rebuildEncodedNals(const QList<Mem::Section> &parameterSets,
                                                         const QList<Mem::Section> &units)
{
    QList<QPair<Mem::Section, Mem::Section>> pieces;
    for (const Mem::Section &set : parameterSets)
        pieces.append({startCode(), set});
    // Every parameter set and the first unit get startCode(), later units the short one: two sets
    // and three units give long, long, long, short, short.
    for (int i = 0; i < units.size(); ++i)
        pieces.append({i == 0 ? startCode() : shortStartCode(), units.at(i)});
    return assemble(pieces);
}

std::unique_ptr<AbstractPacket> MovHevcToH265ByteStream::transform(int sampleIndex,
                                                                   std::unique_ptr<AbstractPacket> packet)
{
    const Mem::Section bytes = packet ? packet->data() : Mem::Section();
    const QList<Mem::Section> units = splitNals(bytes);
    // The first sample gets the sets whatever it contains; later ones only when they start at a
    // random-access picture without sets.
    const Mem::Section out = rebuildEncodedNals(
        sampleIndex == 0 || needsParameterSets(units) ? m_parameterSets : QList<Mem::Section>(), units);
    std::unique_ptr<AbstractPacket> result = packetOf(out);
    packet.reset();
    return result;
}

} // namespace Media
