/*
 * Forwards picture calls to the general reader, which holds the position and the decoder; nothing
 * is cached here, so a seek made elsewhere on the reader shows at once.
 */
#include "media/reader/generalpicturestream.h"

#include "media/reader/generalreader.h"

namespace Media {

GeneralPictureStream::GeneralPictureStream(GeneralReader *reader)
    : m_reader(reader)
{
}

FrameRate GeneralPictureStream::frameRate() const
{
    return m_reader->frameRate();
}

FrameGeometry GeneralPictureStream::geometry() const
{
    return m_reader->videoEncoding().geometry();
}

int GeneralPictureStream::frameCount() const
{
    return m_reader->frameCount();
}

int GeneralPictureStream::position() const
{
    return m_reader->position();
}

bool GeneralPictureStream::seek(int frame)
{
    return m_reader->seek(frame);
}

int GeneralPictureStream::gopStartToDecode(int frame) const
{
    return m_reader->gopStartToDecode(frame);
}

int GeneralPictureStream::gopStartAtOrAfter(int frame) const
{
    return m_reader->gopStartAtOrAfter(frame);
}

Picture GeneralPictureStream::getPicture()
{
    // The reader does not step its position for this call; getFrame() does that itself once the
    // frame is complete.
    return m_reader->getPicture();
}

} // namespace Media
