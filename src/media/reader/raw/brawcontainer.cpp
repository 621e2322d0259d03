/*
 * Opens the clip with a BRaw::Reader that the container owns and the streams use through a raw
 * pointer, which is why the streams have to go first. The naming methods and the aspect ratio are
 * answered by that reader, with empty text or a default as long as openClip() has not made one.
 */
#include "media/reader/raw/brawcontainer.h"

#include "media/reader/raw/brawaudiostream.h"
#include "media/reader/raw/brawreader.h"
#include "media/reader/raw/brawvideostream.h"
#include "util/rational.h"

namespace Media {

BRawContainer::BRawContainer(const OpenSpec &spec) : CameraRawContainer(spec) {}

BRawContainer::~BRawContainer()
{
    // The streams refer to the reader.
    m_videoStreams.clear();
    m_audioStreams.clear();
    m_clip = nullptr;
}

CameraRawClip *BRawContainer::openClip(const QString &path)
{
    // The reader is kept even when the clip did not open; its getters then answer 0 or empty, so
    // the methods below need to test for null alone.
    m_reader = std::make_unique<BRaw::Reader>(path);
    return m_reader->isOpen() ? m_reader.get() : nullptr;
}

void BRawContainer::makeStreams()
{
    addStream(std::make_unique<BRawVideoStream>(m_reader.get(), 0));
    if (m_reader->hasAudio() == 1)
        addStream(std::make_unique<BRawAudioStream>(m_reader.get()));
}

QString BRawContainer::clipName() const
{
    return m_reader ? m_reader->clipNumber() : QString();
}

QString BRawContainer::sourceName() const
{
    return clipName();
}

QString BRawContainer::scene() const
{
    return m_reader ? m_reader->scene() : QString();
}

QString BRawContainer::take() const
{
    return m_reader ? m_reader->take() : QString();
}

std::optional<AspectRatio> BRawContainer::displayAspectRatio() const
{
    const quint32 width = m_reader ? m_reader->width() : 0;
    const quint32 height = m_reader ? m_reader->height() : 0;
    if (width < 1 || height < 1)
        return AspectRatio(16, 9, AspectRatio::DisplayAspectRatio);
    // For example, 4096x2160 becomes 256:135.
    const Rational ratio(width, height, true);
    return AspectRatio(ratio.numerator(), ratio.denominator(), AspectRatio::DisplayAspectRatio);
}

} // namespace Media
