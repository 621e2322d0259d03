/*
 * Forwards the video stream interface to the folder-reading base class and its packet buffer.
 */
#include "media/reader/rawvideostream.h"

namespace Media {

RawVideoStream::RawVideoStream(const QDir &dir)
    : RawStream(dir)
{
}

Mem::Section RawVideoStream::getPacketByIndex(int frame)
{
    return m_buffer->packetAt(frame);
}

Mem::Section RawVideoStream::getData()
{
    // The qualifier matters: without it the method would call itself forever.
    return RawStream::getData();
}

void RawVideoStream::consume(int bytes)
{
    m_buffer->consume(bytes);
}

int RawVideoStream::frameCount() const
{
    return RawStream::frameCount();
}

} // namespace Media
