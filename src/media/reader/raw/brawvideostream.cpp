/*
 * Describes the clip's video by giving the Blackmagic RAW encoding the reader's picture size; the
 * base class gets the same reader as its clip.
 */
#include "media/reader/raw/brawvideostream.h"

#include "media/encodings.h"
#include "media/reader/raw/brawreader.h"

namespace Media {

BRawVideoStream::BRawVideoStream(BRaw::Reader *reader, int index)
    : CameraRawVideoStream(reader, index, "BRawVideoStream"), m_reader(reader)
{
}

bool BRawVideoStream::initEncoding()
{
    m_encoding = Encodings::braw();
    m_encoding.setGeometry(FrameGeometry::fromSize(int(m_reader->width()), int(m_reader->height())), false);
    return true;
}

} // namespace Media
