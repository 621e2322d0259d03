/*
 * Computes a file's versioned MD5 digest and converts it to and from its stored text. The path
 * overload of digest() hands a QFile to the device overload, which picks an algorithm by version
 * number; that algorithm feeds whole content or sampled blocks to one MD5 object, with addBlock()
 * as the checked read. Any failure yields empty text, which becomes a default Hash whose isValid()
 * is false. The stored text carries the version as a power of two: "1:" stands for version 2, "2:"
 * for version 4, and no prefix for version 1.
 */
#include "data/hash.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>

namespace Kelm {

namespace {
// Length of an MD5 result in hex: 16 bytes, two digits each.
constexpr int kDigestLength = 32;
}

Hash Hash::digest(const QString &path, int version)
{
    if (!QFile::exists(path)) {
        qWarning() << "digest: file does not exist:" << path;
        return Hash();
    }
    QFile file(path);
    return digest(file, version);
}

// Accepts an open or a closed device and leaves it in the state it came in, except that the read
// position of an open one has moved.
Hash Hash::digest(QIODevice &device, int version)
{
    const bool wasOpen = device.isOpen();
    if (wasOpen) {
        // The algorithms read from the current position, so a device already in use must go back
        // to its start first.
        device.seek(0);
    } else if (!device.open(QIODevice::ReadOnly)) {
        qWarning() << "digest: failed to open file for read";
        return Hash();
    }
    QByteArray text;
    switch (version) {
    case 1:
        text = digestV0(device);
        break;
    case 2:
        text = digestBlocks(device, 1024);
        break;
    case 4:
        text = digestBlocks(device, 4096);
        break;
    default:
        // Text stays empty here, so the unsupported version falls through to the close below and
        // ends as an invalid Hash.
        qWarning() << "digest: unsupported hash version:" << version;
        break;
    }
    if (!wasOpen)
        device.close();
    // Empty text means failure only: a zero-length file still gets the 32 digits MD5 gives for no
    // data.
    return text.isEmpty() ? Hash() : Hash(version, text);
}

// Version 1: files up to 4096 bytes are hashed whole, larger ones by their first and last 2048
// bytes. A file of 10000 bytes contributes bytes 0 to 2047 and 7952 to 9999. Unlike
// digestBlocks(), it does not mix in the size.
QByteArray Hash::digestV0(QIODevice &device)
{
    if (!device.isOpen()) {
        qWarning() << "digestV0: i/o error - device was not open";
        return QByteArray();
    }
    QCryptographicHash md5(QCryptographicHash::Md5);
    const qint64 size = device.size();
    if (size <= 4096) {
        md5.addData(device.readAll());
    } else {
        if (!addBlock(md5, device, 2048))
            return QByteArray();
        if (!device.seek(size - 2048)) {
            qWarning() << "digestV0:failed to seek to near end of file";
            return QByteArray();
        }
        if (!addBlock(md5, device, 2048))
            return QByteArray();
    }
    return md5.result().toHex();
}

// Versions 2 and 4 differ only in the unit. With 1024, files up to 24576 bytes are hashed whole; a
// file of 100000 bytes contributes 4096 bytes from 0, 4096 from 47952 and 8192 from 91808, then
// the text "100000". Offsets, block order and the size text all shape the result, so changing one
// makes stored digests stop matching.
QByteArray Hash::digestBlocks(QIODevice &device, int unit)
{
    if (!device.isOpen()) {
        qWarning() << "digest: i/o error - device was not open";
        return QByteArray();
    }
    QCryptographicHash md5(QCryptographicHash::Md5);
    const qint64 size = device.size();
    // Above 24 units the three blocks, 16 units in total, cannot overlap. The LL suffix keeps the
    // arithmetic in 64 bits.
    if (size <= 24LL * unit) {
        md5.addData(device.readAll());
        return md5.result().toHex();
    }
    if (!addBlock(md5, device, 4LL * unit))
        return QByteArray();
    if (!device.seek((size - 4LL * unit) / 2)) {
        qWarning() << "digest:failed to seek to middle block";
        return QByteArray();
    }
    if (!addBlock(md5, device, 4LL * unit))
        return QByteArray();
    if (!device.seek(size - 8LL * unit)) {
        qWarning() << "digest:failed to seek to near end of file";
        return QByteArray();
    }
    if (!addBlock(md5, device, 8LL * unit))
        return QByteArray();
    // Only sampled files add their size, as decimal text, so equal samples from files of different
    // length give different digests.
    md5.addData(QByteArray::number(size));
    return md5.result().toHex();
}

// Adds exactly count bytes from the current position. A short read fails without touching the MD5
// object, as a digest over fewer bytes would look valid yet match nothing.
bool Hash::addBlock(QCryptographicHash &md5, QIODevice &device, qint64 count)
{
    const qint64 size = device.size();
    // Taken before the read, which moves the position, so that the warning can tell where the
    // block began.
    const qint64 pos = device.pos();
    const QByteArray bytes = device.read(count);
    if (bytes.size() != count) {
        qWarning() << "digest: i/o error - failed to read requested bytes";
        qWarning() << "    pos:" << pos;
        qWarning() << "  bytes:" << count;
        qWarning() << "   size:" << size;
        qWarning() << "   read:" << bytes.size();
        qWarning() << "  error:" << device.errorString();
        return false;
    }
    md5.addData(bytes);
    return true;
}

// Inverse of fromVersionedString() for versions 1, 2 and 4. An invalid Hash gives empty text; any
// other version ends the process through qFatal().
QByteArray Hash::toVersionedString() const
{
    if (!isValid())
        return QByteArray();
    switch (m_version) {
    case 1:
        return m_digest;
    case 2:
        return "1:" + m_digest;
    case 4:
        return "2:" + m_digest;
    default:
        qFatal("invalid hash version in Kelm::Hash::toVersionedString: %d", m_version);
    }
    return QByteArray();
}

Hash Hash::fromVersionedString(const QByteArray &text)
{
    // A bare text of 32 characters is version 1, the form toVersionedString() writes without a
    // prefix.
    if (!text.contains(':') && text.size() == kDigestLength)
        return Hash(1, text);
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 2) {
        qWarning() << "Kelm::Hash::fromVersionedString: invalid string:" << text;
        return Hash();
    }
    const int power = parts.at(0).toInt();
    if (power < 0 || power > 2) {
        qWarning() << "Kelm::Hash::fromVersionedString: unknown version:" << text;
        return Hash();
    }
    if (parts.at(1).size() != kDigestLength) {
        qWarning() << "Kelm::Hash::fromVersionedString: hash was:" << parts.at(1).size() << "long.  Expected"
                   << kDigestLength << ":" << text;
        return Hash();
    }
    // The prefix is the exponent: "2:" gives 1 << 2, version 4. "0:" is accepted too and gives
    // version 1.
    return Hash(1 << power, parts.at(1));
}

} // namespace Kelm
