/*
 * Presents one R3D reader as a container of video and audio streams. openClip() creates the reader
 * and makeStreams() then hands its plain pointer to the streams, while the container keeps
 * ownership, which fixes the order of destruction.
 */
#include "media/reader/raw/r3dcontainer.h"

#include "media/reader/raw/r3daudiostream.h"
#include "media/reader/raw/r3dreader.h"
#include "media/reader/raw/r3dvideostream.h"

namespace Media {

R3dContainer::R3dContainer(const OpenSpec &spec) : CameraRawContainer(spec) {}

R3dContainer::~R3dContainer()
{
    // The streams refer to the reader.
    m_videoStreams.clear();
    m_audioStreams.clear();
    // m_reader is destroyed after this body but before the base class, which must not be left with
    // a pointer to it.
    m_clip = nullptr;
}

CameraRawClip *R3dContainer::openClip(const QString &path)
{
    m_reader = std::make_unique<R3d::Reader>(path);
    return m_reader->isOpen() ? m_reader.get() : nullptr;
}

void R3dContainer::makeStreams()
{
    for (int track = 0; track < m_reader->videoTrackCount(); ++track)
        addStream(std::make_unique<R3dVideoStream>(m_reader.get(), track));
    if (m_reader->hasAudio() == 1)
        addStream(std::make_unique<R3dAudioStream>(m_reader.get()));
}

std::optional<AspectRatio> R3dContainer::displayAspectRatio() const
{
    qint32 numerator = 0;
    qint32 denominator = 0;
    if (m_reader)
        m_reader->aspectRatio(&numerator, &denominator);
    if (numerator > 0 && denominator > 0)
        return AspectRatio(numerator, denominator, AspectRatio::DisplayAspectRatio);
    return AspectRatio(16, 9, AspectRatio::DisplayAspectRatio);
}

int R3dContainer::setDecodeResolution(int level)
{
    if (!m_reader)
        return 0;
    bool changed = false;
    const int result = m_reader->setDecodeResolution(level, &changed);
    // The decoded sides depend on the resolution index, so encodings worked out earlier no longer
    // match the pictures.
    if (changed) {
        for (const auto &stream : m_videoStreams)
            stream->initEncoding();
    }
    return result;
}

bool R3dContainer::setDraftDecode(bool draft)
{
    // True only when the choice changed. The picture size stays the same, so no encoding is
    // renewed.
    return m_reader && m_reader->setHalfResolutionGood(draft);
}

} // namespace Media
