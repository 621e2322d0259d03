#pragma once

#include <QByteArray>
#include <QList>

namespace Binary {
class Reader;
}

namespace Mxf {

//! One packet of a SMPTE ST 436 ANC data element.
struct AncPacket
{
    bool valid = false;
    quint16 lineNumber = 0;
    bool isVanc = false;
    //! 1 interlaced or segmented frame, 2 field 1, 3 field 2, 4 progressive frame.
    qint32 fieldType = 0;
    //! 1 luma, 2 colour difference, 3 both.
    qint32 component = 0;
    //! 1 for 8-bit samples, 2 for 10-bit samples.
    qint32 bitDepth = 0;
    bool parityError = false;
    qint32 sampleCount = 0;
    QByteArray payload;

    quint8 did() const { return payload.size() > 0 ? quint8(payload.at(0)) : 0; }
    quint8 sdid() const { return payload.size() > 1 ? quint8(payload.at(1)) : 0; }
    //! Payload bytes 3 up to the sample count (the data count byte and any
    //! padding are left out).
    QByteArray userData() const;

    //! The packets of one element; the first malformed packet ends the list.
    static QList<AncPacket> parseList(const QByteArray &element);
    static AncPacket parse(Binary::Reader &reader);
};

} // namespace Mxf
