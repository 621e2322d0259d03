/*
 * Answers the frame stream calls for sound alone: audio is pulled through the reader at the rate
 * held here, while questions about pictures get fixed answers. Calls not overridden, such as
 * getFrame(), still reach the reader through the base class.
 */
#include "media/reader/generalaudioframestream.h"

#include "media/reader/generalreader.h"
#include "media/reader/uncompressedaudiostream.h"

#include <QDebug>

namespace Media {

GeneralAudioFrameStream::GeneralAudioFrameStream(GeneralReader *reader)
    : GeneralFrameStream(reader)
{
}

int GeneralAudioFrameStream::startFrame() const
{
    return 0;
}

int GeneralAudioFrameStream::frameCount() const
{
    // -1 cannot be mistaken for the 0 that the base class gives without a picture stream.
    return -1;
}

int GeneralAudioFrameStream::position() const
{
    return -1;
}

bool GeneralAudioFrameStream::seek(int frame)
{
    UncompressedAudioStream *audio = m_reader->audioOutputStream();
    return audio && audio->seek(frame);
}

InterleavedAudio GeneralAudioFrameStream::getAudio()
{
    if (m_frameRate.isNull()) {
        qWarning() << "GeneralAudioFrameStream::getAudio - no frame rate has been set";
        return InterleavedAudio();
    }
    // The reader works out the sample count from its own position and then steps it, so successive
    // calls return successive frames.
    return m_reader->getAudio(m_frameRate);
}

FrameRate GeneralAudioFrameStream::frameRate() const
{
    return m_frameRate;
}

FrameGeometry GeneralAudioFrameStream::geometry() const
{
    return FrameGeometry();
}

int GeneralAudioFrameStream::dominance() const
{
    return 1;
}

AudioSpec GeneralAudioFrameStream::rawDecodedAudioSpec() const
{
    return audioSpec();
}

bool GeneralAudioFrameStream::hasDataTracks() const
{
    return false;
}

int GeneralAudioFrameStream::gopStartToDecode(int frame) const
{
    return frame;
}

int GeneralAudioFrameStream::gopStartAtOrAfter(int frame) const
{
    return frame;
}

DataEncoding GeneralAudioFrameStream::dataEncoding() const
{
    return DataEncoding();
}

bool GeneralAudioFrameStream::hasVariableFrameRate() const
{
    return false;
}

} // namespace Media
