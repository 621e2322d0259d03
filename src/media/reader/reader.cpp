/*
 * Picks the reader for a clip and supplies the default behaviour of the optional reader
 * operations. create() goes from file type to container to GeneralReader and falls back to a
 * NullReader at each step, so a caller meets the failure in initialize().
 */
#include "media/reader/reader.h"

#include "media/reader/container.h"
#include "media/reader/framestream.h"
#include "media/reader/generalreader.h"
#include "media/reader/nullreader.h"
#include "media/reader/picturestream.h"
#include "media/reader/uncompressedaudiostream.h"

#include <QDebug>

namespace Media {

Reader::Reader() = default;

// The stream classes are only forward-declared in the header; their destructors are visible here
// through the includes.
Reader::~Reader() = default;

std::unique_ptr<Reader> Reader::create(OpenSpec spec)
{
    const Util::FileType type = spec.fileType();
    if (type.isNull()) {
        qWarning() << "Media::Reader::create: no file type";
        return std::make_unique<NullReader>(spec);
    }
    // The generic MXF type passes although it is ambiguous, which leaves the choice to
    // Container::create().
    if (type.isAmbiguous() && type != Util::FileType::mxf()) {
        qWarning() << "Media::Reader::create: ambiguous file type" << type;
        return std::make_unique<NullReader>(spec);
    }
    std::unique_ptr<Container> container = Container::create(spec);
    if (!container)
        return std::make_unique<NullReader>(spec);
    return std::make_unique<GeneralReader>(std::move(container));
}

bool Reader::refreshIndex(const std::any &)
{
    return false;
}

int Reader::setDecodeResolution(int)
{
    return 0;
}

bool Reader::setDraftDecode(bool)
{
    return false;
}

bool Reader::setBitDepth(int bits)
{
    if (m_videoTrack)
        return false;
    m_bitDepth = bits;
    return true;
}

bool Reader::setAudioPacking(const AudioPacking &packing)
{
    m_rawDecodedPacking = packing;
    return true;
}

bool Reader::useAudioFrameStream()
{
    return false;
}

bool Reader::outputChannelCount(qint8 *value) const
{
    // Without the option, `value` is left untouched, so a caller can preset its own default.
    if (m_outputChannelCount && value)
        *value = *m_outputChannelCount;
    return m_outputChannelCount.has_value();
}

AudioPacking Reader::rawDecodedPacking() const
{
    // The stored packing survives while production is off, so the two setters may be called in
    // either order.
    return m_produceRawDecodedAudio ? m_rawDecodedPacking : AudioPacking();
}

void Reader::setFrameStream(std::unique_ptr<FrameStream> stream)
{
    // Destroys the previous stream, so pointers obtained from frameStream() before this are no
    // longer valid.
    m_frameStream = std::move(stream);
}

void Reader::setPictureStream(std::unique_ptr<PictureStream> stream)
{
    m_pictureStream = std::move(stream);
}

void Reader::setAudioOutputStream(std::unique_ptr<UncompressedAudioStream> stream)
{
    m_audioOutputStream = std::move(stream);
}

} // namespace Media
