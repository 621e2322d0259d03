/*
 * Computes where a frame lies from its number and the fixed frame size, with no search through the
 * essence. The constructor settles the frame count and readPacket() refuses frames outside it, so
 * an unusable size or length, which leaves the count at 0, gives a reader that returns no data.
 */
#include "media/reader/mxf/dumbpacketreader.h"

#include "media/reader/mxf/parser.h"

#include <QDebug>
#include <QIODevice>

#include <limits>

namespace Mxf {

DumbPacketReader::DumbPacketReader(QIODevice *device, qint64 essenceOffset, qint64 essenceLength, qint32 frameSize)
    : m_device(device)
    , m_essenceOffset(essenceOffset)
    , m_essenceLength(essenceLength)
    , m_frameSize(frameSize)
{
    if (frameSize <= 0 || frameSize > Parser::MaxValueBytes || essenceLength < 0) {
        qWarning() << "Mxf::DumbPacketReader: unusable frame size" << frameSize << "or length" << essenceLength;
        return;
    }
    if (essenceLength % frameSize != 0)
        qWarning() << "Mxf::DumbPacketReader: frame size does not divide length";
    // Whole frames count: a length of 1050 with frames of 100 bytes gives 10 frames, and the last
    // 50 bytes belong to none.
    m_frameCount = qint32(qMin<qint64>(essenceLength / frameSize, std::numeric_limits<qint32>::max()));
}

Key DumbPacketReader::componentKey(int)
{
    qWarning() << "DumbPacketReader::componentKey called";
    return Key();
}

QByteArray DumbPacketReader::readPacket(int, int frame)
{
    if (frame < 0 || frame >= m_frameCount) {
        qWarning() << "Mxf::DumbPacketReader: bad frame num" << frame << "of" << m_frameCount;
        return QByteArray();
    }
    // Widened before multiplying: frame 3000 at 1000000 bytes a frame is 3000000000, too large for
    // 32 bits.
    const qint64 position = m_essenceOffset + qint64(frame) * m_frameSize;
    if (!m_device || position < 0 || !m_device->seek(position)) {
        qWarning() << "Mxf::DumbPacketReader: failed to seek to" << position;
        return QByteArray();
    }
    // Nothing is allocated for bytes the device does not hold.
    if (m_device->size() - position < m_frameSize) {
        qWarning() << "Mxf::DumbPacketReader: failed to read" << m_frameSize << "bytes at" << position;
        return QByteArray();
    }
    const QByteArray bytes = m_device->read(m_frameSize);
    // A short read gives an empty array, so the caller gets a whole frame or nothing.
    if (bytes.size() < m_frameSize) {
        qWarning() << "Mxf::DumbPacketReader: failed to read" << m_frameSize << "bytes at" << position;
        return QByteArray();
    }
    return bytes;
}

} // namespace Mxf
