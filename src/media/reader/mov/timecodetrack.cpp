/*
 * Keeps the flags of the timecode description and reads the frame number out of the sample that
 * the base class finds for a frame.
 */
#include "media/reader/mov/timecodetrack.h"

namespace Mov {

bool TimecodeTrack::readSampleDescription(Binary::Reader &reader)
{
    if (!reader.skipBytes(4))
        return false;
    const Binary::Result<quint32> flags = reader.readUInt32();
    const Binary::Result<quint32> timeScale = reader.readUInt32();
    const Binary::Result<quint32> frameDuration = reader.readUInt32();
    // Only the flags are kept; the other fields are read to refuse a description that ends early.
    const Binary::Result<quint8> frames = reader.readUInt8();
    if (!flags.ok || !timeScale.ok || !frameDuration.ok || !frames.ok)
        return false;
    reader.skipBytes(3);
    m_flags = flags.value;
    return true;
}

quint32 TimecodeTrack::startFrame(QIODevice *device, qint64 frame) const
{
    const Media::ByteRange range = rangeOfFrame(frame);
    if (range.isNull() || !device)
        return 0;
    // Confined to the bytes of the sample.
    Binary::Reader reader = Binary::Reader(device, Binary::Reader::BigEndian).createSubReader(range.offset(), range.length());
    return reader.readUInt32().value;
}

} // namespace Mov
