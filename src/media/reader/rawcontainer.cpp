/*
 * Presents a folder of frame files as a container with a video stream. initialize() checks the URL
 * and creates that stream, and frame count, position and seeking are then passed on to it. Until
 * then they answer zero or false. Names, dates and timecode that the folder cannot supply come
 * back empty.
 */
#include "media/reader/rawcontainer.h"

#include "media/encodings.h"
#include "media/reader/audiostream.h"
#include "media/reader/rawvideostream.h"

#include <QDebug>

namespace Media {

RawContainer::RawContainer(const OpenSpec &spec)
    : Container(spec)
{
}

// Defined here because the header only forward-declares RawVideoStream, and deleting it through
// the unique_ptr needs the full type.
RawContainer::~RawContainer() = default;

bool RawContainer::initialize()
{
    const QUrl url = m_spec.primary();
    if (url.scheme() != QLatin1String("file")) {
        qWarning() << "RawContainer: not a file url";
        return false;
    }
    // Full decoding turns percent escapes back into the real folder name: "/a%20b" becomes "/a b".
    const QDir dir(url.path(QUrl::FullyDecoded));
    if (!dir.exists()) {
        qWarning() << "RawContainer: doesn't exist:" << dir.absolutePath();
        return false;
    }
    // Constructing the stream scans the folder at once. A folder that is empty or has gaps still
    // initialises, with a frame count of 0.
    m_video = std::make_unique<RawVideoStream>(dir);
    return true;
}

int RawContainer::videoStreamCount() const
{
    return m_video ? 1 : 0;
}

int RawContainer::audioStreamCount() const
{
    return m_audio ? 1 : 0;
}

int RawContainer::dataStreamCount() const
{
    return 0;
}

VideoStream *RawContainer::videoStream(int)
{
    // The index is ignored as there is at most one video stream; null before initialize() has
    // succeeded.
    return m_video.get();
}

AudioStream *RawContainer::audioStream(int)
{
    return m_audio.get();
}

DataStream *RawContainer::dataStream(int)
{
    // qFatal ends the process, so callers must respect the stream count of 0 and never ask.
    qFatal("RawContainer doesn't do data");
    return nullptr;
}

int RawContainer::frameCount() const
{
    return m_video ? m_video->frameCount() : 0;
}

int RawContainer::pos() const
{
    return m_video ? m_video->position() : 0;
}

bool RawContainer::seek(int frame)
{
    return m_video && m_video->seek(frame);
}

bool RawContainer::seekAudio(qint64)
{
    qWarning() << "TODO RawContainer::seekAudio";
    return false;
}

Encoding RawContainer::encoding() const
{
    qWarning() << "TODO assuming h264";
    return Encodings::h264();
}

AudioEncoding RawContainer::audioEncoding() const
{
    return m_audio ? m_audio->encoding() : AudioEncoding();
}

FrameRate RawContainer::frameRate() const
{
    qWarning() << "TODO assuming 25/1";
    return FrameRate(25, 1, false);
}

QString RawContainer::clipName() const
{
    return QDir(m_spec.primary().path()).dirName();
}

QString RawContainer::sourceName() const
{
    return QString();
}

QString RawContainer::comment() const
{
    return QString();
}

QDateTime RawContainer::creationDate() const
{
    return QDateTime();
}

QDateTime RawContainer::modificationDate() const
{
    return QDateTime();
}

Timecode RawContainer::startTimecode() const
{
    return Timecode();
}

std::optional<AspectRatio> RawContainer::displayAspectRatio() const
{
    qWarning() << "TODO Raw Container displayAspectRatio";
    return AspectRatio();
}

std::optional<int> RawContainer::gopStartToDecode(int frame) const
{
    // With every frame its own group start, decoding never has to back up: frame 37 answers 37.
    // The range is not checked.
    return frame;
}

int RawContainer::gopStartAtOrAfter(int frame) const
{
    return frame;
}

} // namespace Media
