/*
 * Works out packet positions from the distance between the first two edit units instead of walking
 * the file. The constructor extends the flat list m_predicted, one range per component and unit;
 * scanTo later cuts it into edit units, from which readPacket is served.
 */
#include "media/reader/mxf/opsonycustomklvpacketreader.h"

#include <QDebug>
#include <QIODevice>

namespace Mxf {

OpSonyCustomKlvPacketReader::OpSonyCustomKlvPacketReader(QIODevice *device, int frameCount, int framesPerPacket)
    : DumbKlvPacketReader(device, frameCount)
{
    m_atStart = false;
    const int perPacket = qMax(1, framesPerPacket);
    // A last packet that is only partly filled counts: 130 frames at 60 a packet make 3 packets.
    m_packetCount = m_frameCount / perPacket + (m_frameCount % perPacket != 0 ? 1 : 0);
    const int components = componentCount();
    QList<Media::ByteRange> second;
    if (m_secondUnitStart > 0) {
        m_file.setPosition(m_secondUnitStart);
        while (second.size() < components) {
            const KlvPacket packet = readEssencePacket();
            if (packet.isNull())
                break;
            second << packet.value();
        }
    }
    const QList<Media::ByteRange> first = m_predicted;
    const qint64 fileSize = device ? device->size() : 0;
    // Only packets that start inside the file are predicted, however long
    // the metadata says the clip is.
    for (int k = 1; k < m_packetCount; ++k) {
        QList<Media::ByteRange> unit;
        for (int i = 0; i < second.size(); ++i) {
            // Each component has its own stride: with first offsets 1000 and 51000 it is 50000, so
            // packet 3 is expected at 1000 + 3 * 50000 = 151000.
            const qint64 stride = second.at(i).offset() - first.at(i).offset();
            qint64 offset = 0;
            // A stride of zero or less, an overflow or an offset at or past the end stops the unit
            // early, which leaves it short.
            if (stride <= 0 || __builtin_mul_overflow(stride, qint64(k), &offset)
                || __builtin_add_overflow(offset, first.at(i).offset(), &offset) || offset >= fileSize)
                break;
            unit << Media::ByteRange(offset, first.at(i).length());
        }
        // A short unit is dropped whole, so entry i of the flat list still belongs to component i
        // % components.
        if (unit.size() != components) {
            // An incomplete second edit unit or a packet past the end.
            qWarning() << "OpSonyCustomKlvPacketReader: predicted" << k << "of" << m_packetCount
                       << "packets inside the file";
            m_packetCount = k;
            break;
        }
        m_predicted << unit;
    }
    // Never more packets than the list has complete units for, and 0 without components, which
    // also avoids dividing by zero.
    m_packetCount = components > 0 ? qMin(m_packetCount, int(m_predicted.size() / components)) : 0;
    m_atStart = true;
}

bool OpSonyCustomKlvPacketReader::scanTo(int, int frame)
{
    const int components = componentCount();
    // Done once, on the first call: with 2 components, 6 ranges become 3 units of 2. The component
    // argument is not needed, as a unit holds them all.
    if (m_editUnits.isEmpty() && !m_predicted.isEmpty() && components > 0) {
        for (int i = 0; i < m_predicted.size(); ++i) {
            if (i % components == 0)
                m_editUnits.append(QList<Media::ByteRange>());
            m_editUnits.last().append(m_predicted.at(i));
        }
    }
    return frame >= 0 && frame < m_editUnits.size();
}

QByteArray OpSonyCustomKlvPacketReader::readPacket(int component, int frame)
{
    return readKnownComponent(component, frame);
}

} // namespace Mxf
