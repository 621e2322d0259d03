/*
 * Presents the folder around the primary file as one clip: an ImageSeqVideoStream supplies
 * picture, position, rate and timecode, and separate containers supply the sound. initialize()
 * builds both, so it has to succeed before the streams are of use; until then the video queries
 * answer with null or zero values, except the frame rate, which falls back to 24. Seeking moves
 * the video stream alone.
 */
#include "media/reader/imageseqcontainer.h"

#include "media/reader/imageseqvideostream.h"

#include <QDebug>
#include <QFileInfo>

namespace Media {

ImageSeqContainer::ImageSeqContainer(const OpenSpec &spec)
    : Container(spec)
{
}

ImageSeqContainer::~ImageSeqContainer() = default;

bool ImageSeqContainer::initialize()
{
    const QUrl url = m_spec.primary();
    if (url.scheme() != QLatin1String("file")) {
        qWarning() << "ImageSeqContainer: not a file url";
        return false;
    }
    // The primary url names a file; its parent folder is what gets scanned and must exist, while
    // the file itself is not checked here.
    const QDir folder = QFileInfo(url.toLocalFile()).dir();
    if (!folder.exists()) {
        qWarning() << "ImageSeqContainer: doesn't exist:" << folder.absolutePath();
        return false;
    }
    m_video = std::make_unique<ImageSeqVideoStream>(m_spec.fileType(), folder);
    m_video->setLocation(TrackLocation(url, 0));
    // Running initialize() again must not add the same audio files a second time.
    m_audioContainers.clear();
    for (const QUrl &audio : m_spec.audio()) {
        OpenSpec spec;
        spec.setFileType(Util::FileType::wav());
        spec.setPrimary(audio);
        std::unique_ptr<Container> container = Container::create(spec);
        // An audio file that cannot be opened is left out, and the clip still opens without it.
        if (container && container->initialize())
            m_audioContainers.push_back(std::move(container));
    }
    return true;
}

int ImageSeqContainer::videoStreamCount() const
{
    return m_video ? 1 : 0;
}

int ImageSeqContainer::audioStreamCount() const
{
    int count = 0;
    for (const auto &container : m_audioContainers)
        count += container->audioStreamCount();
    return count;
}

int ImageSeqContainer::dataStreamCount() const
{
    return 0;
}

// The index is ignored: any value gives the one video stream, or null before initialize().
VideoStream *ImageSeqContainer::videoStream(int)
{
    return m_video.get();
}

AudioStream *ImageSeqContainer::audioStream(int index)
{
    // The index runs through the containers in order. With two streams in the first and one in the
    // second, index 2 fails the first test, becomes 0 and picks the second container's stream 0. A
    // negative index gives null.
    for (const auto &container : m_audioContainers) {
        if (index < container->audioStreamCount())
            return index >= 0 ? container->audioStream(index) : nullptr;
        index -= container->audioStreamCount();
    }
    return nullptr;
}

DataStream *ImageSeqContainer::dataStream(int)
{
    return nullptr;
}

int ImageSeqContainer::frameCount() const
{
    return m_video ? m_video->frameCount() : 0;
}

int ImageSeqContainer::pos() const
{
    return m_video ? m_video->readIndex() : 0;
}

bool ImageSeqContainer::seek(int frame)
{
    return m_video && m_video->seek(frame);
}

bool ImageSeqContainer::seekAudio(qint64)
{
    return false;
}

Encoding ImageSeqContainer::encoding() const
{
    return m_video ? m_video->encoding() : Encoding();
}

AudioEncoding ImageSeqContainer::audioEncoding() const
{
    return AudioEncoding();
}

FrameRate ImageSeqContainer::frameRate() const
{
    const FrameRate rate = m_video ? m_video->frameRate() : FrameRate();
    // A null rate would leave the clip without a time base.
    return rate.isNull() ? FrameRate(24, 1, false) : rate;
}

QString ImageSeqContainer::clipName() const
{
    return QFileInfo(m_spec.primary().toLocalFile()).dir().dirName();
}

QString ImageSeqContainer::sourceName() const
{
    return QString();
}

QString ImageSeqContainer::comment() const
{
    return QString();
}

QString ImageSeqContainer::scene() const
{
    return QString();
}

QString ImageSeqContainer::take() const
{
    return QString();
}

QDateTime ImageSeqContainer::creationDate() const
{
    return QDateTime();
}

QDateTime ImageSeqContainer::modificationDate() const
{
    return QDateTime();
}

Timecode ImageSeqContainer::startTimecode() const
{
    return m_video ? m_video->timecode() : Timecode();
}

std::optional<AspectRatio> ImageSeqContainer::displayAspectRatio() const
{
    // The optional holds a default AspectRatio rather than being empty, so has_value() is true
    // here.
    return AspectRatio();
}

std::optional<int> ImageSeqContainer::gopStartToDecode(int frame) const
{
    // Each still decodes without its neighbours, so every frame is its own starting point: frame
    // 100 needs nothing from 99.
    return frame;
}

int ImageSeqContainer::gopStartAtOrAfter(int frame) const
{
    return frame;
}

FrameSize ImageSeqContainer::frameSize() const
{
    return m_video ? m_video->frameSize() : FrameSize();
}

} // namespace Media
