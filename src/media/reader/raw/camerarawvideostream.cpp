/*
 * Serves already decoded pictures one at a time from the clip. getData() fills an empty buffer
 * with the frame at m_nextFrame, consume() uses that data up, and seekToFrame() moves the frame
 * counter and the buffer together.
 */
#include "media/reader/raw/camerarawvideostream.h"

#include "media/reader/bytearraypacket.h"
#include "media/reader/raw/camerarawclip.h"

#include <QDebug>

namespace Media {

CameraRawVideoStream::CameraRawVideoStream(CameraRawClip *clip, int index, const char *name)
    : m_clip(clip), m_index(index), m_name(name)
{
    m_packets.setMaxPacketCount(1);
}

CameraRawVideoStream::~CameraRawVideoStream() = default;

Mem::Section CameraRawVideoStream::getPacketByIndex(int index)
{
    return m_packets.packetAt(index);
}

Mem::Section CameraRawVideoStream::getData()
{
    while (!m_packets.hasPacket()) {
        if (m_nextFrame >= frameCount())
            return Mem::Section();
        const QByteArray picture = m_clip->clipDecodeFrame(m_nextFrame);
        // m_nextFrame is not advanced on a failure, so the next call asks the clip for the same
        // frame again.
        if (picture.isEmpty()) {
            qWarning().noquote() << QStringLiteral("%1: failed to read packet").arg(QLatin1String(m_name))
                                 << m_nextFrame;
            return Mem::Section();
        }
        m_packets.append(std::make_unique<ByteArrayPacket>(picture));
        ++m_nextFrame;
    }
    return m_packets.nextPacket();
}

void CameraRawVideoStream::consume(int bytes)
{
    m_packets.consume(bytes);
}

int CameraRawVideoStream::frameCount() const
{
    return int(m_clip->clipFrameCount());
}

bool CameraRawVideoStream::seekToFrame(int frame)
{
    // Valid frames run from 0 to frameCount() - 1; a refused seek leaves the counter and the
    // buffer as they were.
    if (frame < 0 || frame >= frameCount())
        return false;
    m_nextFrame = frame;
    m_packets.reset(frame);
    return true;
}

} // namespace Media
