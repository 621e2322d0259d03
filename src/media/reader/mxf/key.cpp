/*
 * Builds the known 16-byte keys and classifies keys by comparing their bytes. Most constants go
 * through smpte(), which puts the common prefix before twelve given bytes, while the AAF ones
 * spell out all sixteen. The class tests check fixed byte positions or compare with those
 * constants, and answer false or 0 for a key of the wrong length. Printing a key also asks the
 * KeyName dictionary for its name, which takes that dictionary's lock.
 */
#include "media/reader/mxf/key.h"

#include "media/reader/mxf/keyname.h"

#include <QDebug>

#include <cstring>

namespace Mxf {

namespace {

const quint8 SmptePrefix[4] = {0x06, 0x0E, 0x2B, 0x34};

// Bytes 8 to 11 of the essence element keys: SMPTE, Avid and ARRI registries.
const quint8 EssencePrefixes[3][4] = {
    {0x0D, 0x01, 0x03, 0x01},
    {0x0E, 0x04, 0x03, 0x01},
    {0x0F, 0x01, 0x03, 0x01},
};

// The length test comes first, so a short or empty key is a mismatch and memcmp stays inside the
// array.
bool hasBytes(const Key &key, int start, const quint8 *bytes, int n)
{
    if (key.size() < start + n)
        return false;
    return std::memcmp(key.bytes().constData() + start, bytes, size_t(n)) == 0;
}

bool oneOf(quint8 value, std::initializer_list<quint8> values)
{
    for (const quint8 v : values) {
        if (v == value)
            return true;
    }
    return false;
}

// The kind lands in byte 14 of the finished key, after the four prefix bytes and ten fixed ones;
// setKey(0x36) differs from setKey(0x37) only there.
Key setKey(quint8 kind)
{
    return Key::smpte({0x02, 0x53, 0x01, 0x01, 0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, kind, 0x00});
}

// These labels lack the SMPTE prefix, so smpte() cannot build them. They differ from each other
// only in byte 11.
Key aafKey(quint8 variant)
{
    const quint8 bytes[Key::Size] = {0xA0, 0x24, 0x00, 0x60, 0x94, 0xEB, 0x75, 0xCB,
                                     0xCE, 0x2A, 0xCA, variant, 0x51, 0xAB, 0x11, 0xD3};
    return Key(bytes, Key::Size);
}

} // namespace

Key Key::smpte(std::initializer_list<quint8> twelve)
{
    // The pointer overload copies twelve bytes whatever the list holds, so callers must pass
    // exactly twelve; the assertion tests this in debug builds only.
    Q_ASSERT(twelve.size() == 12);
    return smpte(twelve.begin());
}

Key Key::smpte(const quint8 *twelve)
{
    // Left uninitialized because the two copies below fill all 4 + 12 bytes.
    QByteArray bytes(Size, Qt::Uninitialized);
    std::memcpy(bytes.data(), SmptePrefix, 4);
    std::memcpy(bytes.data() + 4, twelve, 12);
    return Key(bytes);
}

Key Key::fromSixteenByteArray(const QByteArray &bytes)
{
    if (bytes.size() != Size) {
        qWarning() << "Mxf::Key::fromSixteenByteArray: not 16 bytes";
        return Key();
    }
    return Key(bytes);
}

QString Key::toHex() const
{
    return QString::fromLatin1(m_bytes.toHex());
}

bool Key::operator<(const Key &other) const
{
    // The common length is compared first and the shorter key sorts first on a tie, so an empty
    // key comes before any other.
    const int n = qMin(m_bytes.size(), other.m_bytes.size());
    const int c = std::memcmp(m_bytes.constData(), other.m_bytes.constData(), size_t(n));
    if (c != 0)
        return c < 0;
    return m_bytes.size() < other.m_bytes.size();
}

bool Key::matchesIgnoringVersion(const Key &other) const
{
    if (!isValid() || !other.isValid()) {
        qDebug() << "Mxf::Key::matchesIgnoringVersion: other" << other.bytes().toHex();
        // Streaming this key calls KeyName::nameOf(), which locks the dictionary. Code that
        // already holds that lock must therefore pass two valid keys and never reach this branch.
        qDebug() << "Mxf::Key::matchesIgnoringVersion: this" << *this;
        return false;
    }
    // Cleared on copies, since writing to a QByteArray detaches it and leaves both keys as they
    // were.
    QByteArray a = m_bytes;
    QByteArray b = other.m_bytes;
    a[VersionByte] = 0;
    b[VersionByte] = 0;
    return a == b;
}

Key Key::klvFill()
{
    return smpte({0x01, 0x01, 0x01, 0x01, 0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00});
}

Key Key::primer()
{
    return smpte({0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x05, 0x01, 0x00});
}

Key Key::randomIndexPack()
{
    return smpte({0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x11, 0x01, 0x00});
}

Key Key::indexTableSegment()
{
    return smpte({0x02, 0x53, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00});
}

Key Key::materialPackage() { return setKey(0x36); }
Key Key::sourcePackage() { return setKey(0x37); }
Key Key::track() { return setKey(0x3B); }
Key Key::sequence() { return setKey(0x0F); }
Key Key::sourceClip() { return setKey(0x11); }
Key Key::timecodeComponent() { return setKey(0x14); }
Key Key::essenceContainerData() { return setKey(0x23); }
Key Key::networkLocator() { return setKey(0x32); }
Key Key::taggedValue() { return setKey(0x3F); }
Key Key::cdciEssenceDescriptor() { return setKey(0x28); }
Key Key::rgbaVideoDescriptor() { return setKey(0x29); }
Key Key::mpeg2VideoDescriptor() { return setKey(0x51); }
Key Key::genericAudioDescriptor() { return setKey(0x42); }
Key Key::waveAudioDescriptor() { return setKey(0x48); }
Key Key::aes3AudioDescriptor() { return setKey(0x47); }
Key Key::ancDataDescriptor() { return setKey(0x5C); }

// Written out because bytes 7 and 8 differ from the layout setKey() shares.
Key Key::arriVideoDescriptor()
{
    return smpte({0x02, 0x53, 0x01, 0x0D, 0x0F, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00});
}

Key Key::aafFrameSampleSize() { return aafKey(0x50); }
Key Key::aafImageSize() { return aafKey(0x4F); }
Key Key::avidResolutionId() { return aafKey(0x4D); }

Key Key::aafObjectModelRoot()
{
    const quint8 bytes[Size] = {0x80, 0x53, 0x08, 0x00, 0x36, 0x21, 0x08, 0x04,
                                0xB3, 0xB3, 0x98, 0xA5, 0x1C, 0x90, 0x11, 0xD4};
    return Key(bytes, Size);
}

Key Key::aafObjectDirectory()
{
    const quint8 bytes[Size] = {0x96, 0x13, 0xB3, 0x8A, 0x87, 0x34, 0x87, 0x46,
                                0xF1, 0x02, 0x96, 0xF0, 0x56, 0xE0, 0x4D, 0x2A};
    return Key(bytes, Size);
}

// The arguments are narrowed to bytes without a range check: partitionPack(5, 1) makes a key for
// which partitionKind() gives 0.
Key Key::partitionPack(int kind, int status)
{
    return smpte({0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, quint8(kind), quint8(status), 0x00});
}

int Key::partitionKind() const
{
    static const quint8 prefix[13] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01};
    // The prefix covers bytes 0 to 12, version byte included, so a label with another version is
    // not recognised.
    if (!isValid() || !hasBytes(*this, 0, prefix, 13) || at(15) != 0)
        return 0;
    const quint8 kind = at(13);
    const quint8 status = at(14);
    // The primer and the random index pack share those thirteen bytes, with 0x05 and 0x11 in byte
    // 13; this range test keeps them from passing as partitions.
    if (kind < HeaderKind || kind > FooterKind || status < 1 || status > 4)
        return 0;
    return kind;
}

int Key::partitionStatus() const
{
    return partitionKind() != 0 ? at(14) : 0;
}

bool Key::isEssenceElement() const
{
    // The picture, sound and data tests below split these eight values among them without overlap.
    // A value added here needs a place in one of them too, and one added only there has no effect.
    if (!isValid() || !oneOf(at(12), {0x01, 0x05, 0x06, 0x07, 0x15, 0x16, 0x17, 0x18}))
        return false;
    for (const quint8 *prefix : EssencePrefixes) {
        if (hasBytes(*this, 8, prefix, 4))
            return true;
    }
    return false;
}

bool Key::isPictureElement() const
{
    return isEssenceElement() && oneOf(at(12), {0x01, 0x05, 0x15, 0x18});
}

bool Key::isSoundElement() const
{
    return isEssenceElement() && oneOf(at(12), {0x06, 0x16});
}

bool Key::isDataElement() const
{
    return isEssenceElement() && oneOf(at(12), {0x07, 0x17});
}

bool Key::isSystemItem() const
{
    if (!isValid() || !oneOf(at(12), {0x04, 0x14}))
        return false;
    // Only the first two registries count here; the third prefix is accepted for essence elements
    // alone.
    return hasBytes(*this, 8, EssencePrefixes[0], 4) || hasBytes(*this, 8, EssencePrefixes[1], 4);
}

bool Key::isVideoDescriptor() const
{
    // Exact comparison, so a descriptor key with a different version byte does not match.
    return *this == cdciEssenceDescriptor() || *this == mpeg2VideoDescriptor() || *this == rgbaVideoDescriptor()
        || *this == arriVideoDescriptor();
}

bool Key::isAudioDescriptor() const
{
    return *this == genericAudioDescriptor() || *this == waveAudioDescriptor() || *this == aes3AudioDescriptor();
}

bool Key::isAncDataDescriptor() const
{
    return *this == ancDataDescriptor();
}

QDebug operator<<(QDebug debug, const Key &key)
{
    // Restores the caller's quoting and spacing settings when the function returns.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << key.toHex() << ' ' << KeyName::nameOf(key);
    return debug;
}

} // namespace Mxf
