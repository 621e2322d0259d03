#pragma once

#include "media/reader/byterange.h"
#include "media/reader/mxf/file.h"
#include "media/reader/mxf/packetreader.h"

#include <QList>

class QIODevice;

namespace Mxf {

//! Reads frame-wrapped essence without an index by walking the KLV packets
//! forward. It learns the keys of one edit unit (the essence keys met until
//! the first one repeats) and files every essence packet under edit units
//! in that order. It only moves forward from what it has seen; edit units
//! already seen are read again at once.
class DumbKlvPacketReader : public PacketReader
{
public:
    DumbKlvPacketReader(QIODevice *device, int frameCount);
    ~DumbKlvPacketReader() override;

    int componentCount() const override { return m_componentKeys.size(); }
    int frameCount() const override { return m_frameCount; }
    std::optional<int> fixedFrameSize() const override { return std::nullopt; }
    Key componentKey(int component) override { return m_componentKeys.value(component); }
    QByteArray readPacket(int component, int frame) override;
    //! Reads on until the component of the frame is known; false at the end
    //! of the file or at a packet out of step.
    virtual bool scanTo(int component, int frame);

protected:
    KlvPacket readEssencePacket();
    bool readNextComponent();
    QByteArray readKnownComponent(int component, int frame);

    qint32 m_frameCount;
    bool m_atStart = true;
    QList<QList<Media::ByteRange>> m_editUnits;
    QList<Media::ByteRange> m_predicted;
    qint64 m_secondUnitStart = 0;
    File m_file;
    QIODevice *m_device;
    QList<Key> m_componentKeys;
};

} // namespace Mxf
