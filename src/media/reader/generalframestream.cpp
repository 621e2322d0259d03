/*
 * Passes the questions of a player on to the general reader, and holds no state but the pointer to
 * it. Position, length, rate and picture groups come from the reader's picture stream, sound
 * specifications from its audio output stream, the rest from the reader itself. Both streams are
 * looked up anew on each call and may be missing, so those methods carry a fallback.
 */
#include "media/reader/generalframestream.h"

#include "media/reader/generalreader.h"
#include "media/reader/picturestream.h"
#include "media/reader/uncompressedaudiostream.h"

namespace Media {

GeneralFrameStream::GeneralFrameStream(GeneralReader *reader)
    : m_reader(reader)
{
}

int GeneralFrameStream::startFrame() const
{
    return int(m_reader->startTimecode().frames());
}

int GeneralFrameStream::frameCount() const
{
    return m_reader->pictureStream() ? m_reader->pictureStream()->frameCount() : 0;
}

int GeneralFrameStream::position() const
{
    return m_reader->pictureStream() ? m_reader->pictureStream()->position() : 0;
}

bool GeneralFrameStream::seek(int frame)
{
    // Without a picture stream the seek fails, while position() and frameCount() answer 0.
    return m_reader->pictureStream() && m_reader->pictureStream()->seek(frame);
}

Frame GeneralFrameStream::getFrame()
{
    // The reader steps its position after a complete frame, so repeated calls walk through the
    // clip without a seek.
    return m_reader->getFrame();
}

FrameRate GeneralFrameStream::frameRate() const
{
    return m_reader->pictureStream() ? m_reader->pictureStream()->frameRate() : FrameRate();
}

FrameGeometry GeneralFrameStream::geometry() const
{
    return m_reader->pictureStream() ? m_reader->pictureStream()->geometry() : FrameGeometry();
}

int GeneralFrameStream::dominance() const
{
    const QPair<bool, qint32> dominance = m_reader->videoEncoding().dominance();
    // The first of the pair tells whether the encoding states a dominance at all; the second
    // counts only then.
    return dominance.first ? dominance.second : 1;
}

std::optional<AspectRatio> GeneralFrameStream::displayAspectRatio() const
{
    return m_reader->displayAspectRatio();
}

AudioSpec GeneralFrameStream::audioSpec() const
{
    // A null specification stands for no sound: the reader keeps an audio output stream only if
    // its specification is not null.
    return m_reader->audioOutputStream() ? m_reader->audioOutputStream()->spec() : AudioSpec();
}

AudioSpec GeneralFrameStream::rawDecodedAudioSpec() const
{
    return m_reader->audioOutputStream() ? m_reader->audioOutputStream()->rawDecodedSpec() : AudioSpec();
}

bool GeneralFrameStream::hasDataTracks() const
{
    return !m_reader->dataTracks().isEmpty();
}

int GeneralFrameStream::gopStartToDecode(int frame) const
{
    // With no groups to ask about, each frame counts as its own start.
    return m_reader->pictureStream() ? m_reader->pictureStream()->gopStartToDecode(frame) : frame;
}

int GeneralFrameStream::gopStartAtOrAfter(int frame) const
{
    return m_reader->pictureStream() ? m_reader->pictureStream()->gopStartAtOrAfter(frame) : frame;
}

bool GeneralFrameStream::hasRawVideoBuffer() const
{
    // The size doubles as the switch: the reader raises it above 0 only when raw essence is wanted
    // and the encoding family keeps it.
    return m_reader->rawVideoBufferSize() > 0;
}

int GeneralFrameStream::rawVideoBufferSize() const
{
    return m_reader->rawVideoBufferSize();
}

bool GeneralFrameStream::userFlag() const
{
    return m_reader->userFlag();
}

Encoding GeneralFrameStream::videoEncoding() const
{
    return m_reader->videoEncoding();
}

Encoding GeneralFrameStream::decodedEncoding() const
{
    return m_reader->decodedEncoding();
}

bool GeneralFrameStream::hasRawAudioBuffer() const
{
    return m_reader->rawAudioBufferSize() > 0;
}

int GeneralFrameStream::rawAudioBufferSize() const
{
    return m_reader->rawAudioBufferSize();
}

bool GeneralFrameStream::produceRawDecodedAudio() const
{
    return m_reader->produceRawDecodedAudio();
}

AudioEncoding GeneralFrameStream::audioEncoding() const
{
    return m_reader->audioEncoding();
}

AudioEncoding GeneralFrameStream::outputAudioEncoding() const
{
    return m_reader->outputAudioEncoding();
}

DataEncoding GeneralFrameStream::dataEncoding() const
{
    return m_reader->dataEncoding();
}

bool GeneralFrameStream::hasVariableFrameRate() const
{
    return m_reader->hasVariableFrameRate();
}

} // namespace Media
