/*
 * Hands out the samples of a caption track one by one as ancillary data. nextFrameData pulls a
 * sample through the base class, which asks sampleRange where it lies, and then consumes it.
 */
#include "media/reader/mov/movdatastream.h"

#include "media/reader/mov/captiontrack.h"

#include <QDebug>

#include <limits>

namespace Media {

MovDataStream::MovDataStream(QIODevice *device, Mov::CaptionTrack *track)
    : MovStream(device)
    , m_track(track)
{
    // Anything but "c608" counts as CEA-708, a missing track included.
    setEncodingId(track && track->sampleDescriptionFormat() == "c608" ? Cea608EncodingId : Cea708EncodingId);
}

int MovDataStream::frameCount() const
{
    return int(qMin<qint64>(sampleCount(), std::numeric_limits<int>::max()));
}

int MovDataStream::position() const
{
    return int(qMin<qint64>(MovStream::position(), std::numeric_limits<int>::max()));
}

FrameAncData MovDataStream::nextFrameData()
{
    const Mem::Section sample = getData();
    // A null section ends the call with nothing consumed; an empty one is consumed first and then
    // reported.
    if (sample.isNull())
        return FrameAncData();
    const QByteArray bytes = sample.toByteArray();
    consume(int(sample.size()));
    if (bytes.isEmpty()) {
        qWarning() << "MovDataStream: invalid CDP";
        return FrameAncData();
    }
    return FrameAncData(FrameAncPacket::fromCaptionSample(bytes), encodingId());
}

bool MovDataStream::seek(int frame)
{
    qDebug() << "MovDataStream: seek:" << frame;
    // The class name is needed: a plain seek(frame) would call this method again.
    return MovStream::seek(frame);
}

ByteRange MovDataStream::sampleRange(qint64 &count)
{
    // One sample is served at a time, so the count is 1, or 0 when there is no range. The base
    // position is used because this class's own is cut to int.
    const ByteRange range = m_track ? m_track->rangeOfFrame(MovStream::position()) : ByteRange();
    count = range.isNull() ? 0 : 1;
    return range;
}

qint64 MovDataStream::sampleCount() const
{
    return m_track ? m_track->frameCount() : 0;
}

std::unique_ptr<AbstractPacket> MovDataStream::transformPacket(std::unique_ptr<AbstractPacket> packet)
{
    return packet;
}

} // namespace Media
