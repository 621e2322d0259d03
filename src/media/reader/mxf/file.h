#pragma once

#include "media/reader/mxf/klvpacket.h"

#include <memory>

class QIODevice;

namespace Mxf {

class Parser;

//! An MXF file: its KLV parser over an open device (not owned) and the
//! device's size as it was when the file was made.
class File
{
public:
    explicit File(QIODevice *device);
    virtual ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    QIODevice *device() const { return m_device; }
    qint64 size() const { return m_size; }
    Parser *parser() const { return m_parser.get(); }

    QByteArray bytes(qint64 offset, qint64 length) const;
    KlvPacket firstPacket();
    KlvPacket packetAt(qint64 offset);
    KlvPacket packetAtSkippingFill(qint64 offset);
    KlvPacket nextPacket();
    KlvPacket randomIndexPack();
    void setPosition(qint64 offset);

private:
    QIODevice *m_device;
    qint64 m_size;
    std::unique_ptr<Parser> m_parser;
};

} // namespace Mxf
