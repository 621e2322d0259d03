/*
 * Finds frames in essence without an index by reading packets in file order and noting where each
 * value lies. The constructor reads until an essence key repeats to learn the order of components,
 * then sets m_atStart again so that the first edit unit is filed as well. readPacket() goes
 * through scanTo() and readNextComponent() to extend m_editUnits as far as needed, then reads the
 * noted byte range from the device.
 */
#include "media/reader/mxf/dumbklvpacketreader.h"

#include "media/reader/mxf/parser.h"

#include <QDebug>
#include <QIODevice>

namespace Mxf {

DumbKlvPacketReader::DumbKlvPacketReader(QIODevice *device, int frameCount)
    : m_frameCount(qMax(0, frameCount))
    , m_file(device)
    , m_device(device)
{
    for (KlvPacket packet = readEssencePacket(); !packet.isNull(); packet = readEssencePacket()) {
        if (m_componentKeys.contains(packet.key())) {
            m_secondUnitStart = packet.keyOffset();
            break;
        }
        m_componentKeys << packet.key();
        m_predicted << packet.value();
    }
    m_atStart = true;
}

DumbKlvPacketReader::~DumbKlvPacketReader() = default;

KlvPacket DumbKlvPacketReader::readEssencePacket()
{
    KlvPacket packet;
    if (m_atStart) {
        m_atStart = false;
        packet = m_file.firstPacket();
    } else {
        packet = m_file.nextPacket();
    }
    while (!packet.isNull() && !packet.key().isEssenceElement())
        packet = m_file.nextPacket();
    return packet;
}

bool DumbKlvPacketReader::readNextComponent()
{
    const KlvPacket packet = readEssencePacket();
    if (packet.isNull() || m_componentKeys.isEmpty())
        return false;
    // The number of ranges in the last unit tells which key must come next. With three keys, a
    // last unit of two ranges expects the key at 2; one of three ranges is full, so the key at 0
    // must open a new unit.
    const int expected =
        m_editUnits.isEmpty() || m_editUnits.last().size() >= m_componentKeys.size() ? 0 : m_editUnits.last().size();
    if (packet.key() != m_componentKeys.at(expected)) {
        qWarning() << "DumbKlvPacketReader: key didn't match expected" << packet.key();
        return false;
    }
    if (expected == 0)
        m_editUnits.append(QList<Media::ByteRange>());
    m_editUnits.last().append(packet.value());
    return true;
}

bool DumbKlvPacketReader::scanTo(int component, int frame)
{
    forever {
        if (m_editUnits.size() > frame && m_editUnits.at(frame).size() > component)
            return true;
        if (!readNextComponent())
            return false;
    }
}

QByteArray DumbKlvPacketReader::readPacket(int component, int frame)
{
    if (frame < 0 || frame >= m_frameCount) {
        qWarning() << "DumbKlvPacketReader: bad frame num" << frame << "of" << m_frameCount;
        return QByteArray();
    }
    // A frame equal to the number of known units is the next one to file and is allowed: with 5
    // units known, frame 5 is scanned for and frame 6 is refused.
    if (frame > m_editUnits.size()) {
        qWarning() << "DumbKlvPacketReader: can't seek ahead to" << component << frame;
        return QByteArray();
    }
    return readKnownComponent(component, frame);
}

QByteArray DumbKlvPacketReader::readKnownComponent(int component, int frame)
{
    if (component < 0 || component >= m_componentKeys.size() || !scanTo(component, frame))
        return QByteArray();
    const Media::ByteRange range = m_editUnits.at(frame).at(component);
    // Checked before the read so that an oversized length allocates nothing. Subtracting the
    // offset from the device size avoids a sum of offset and length that could overflow.
    if (range.length() > Parser::MaxValueBytes || range.length() > m_device->size() - range.offset()) {
        qWarning() << "DumbKlvPacketReader: failed to read" << range.length() << "at" << range.offset();
        return QByteArray();
    }
    if (!m_device->seek(range.offset())) {
        qWarning() << "DumbKlvPacketReader: failed to seek to" << range.offset();
        return QByteArray();
    }
    const QByteArray bytes = m_device->read(range.length());
    if (bytes.size() < range.length()) {
        qWarning() << "DumbKlvPacketReader: failed to read" << range.length() << "at" << range.offset();
        return QByteArray();
    }
    return bytes;
}

} // namespace Mxf
