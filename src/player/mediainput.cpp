/*
 * Presents a media reader and its frame stream as a frame input with a position of its own. The
 * factories only store URLs; init() opens the reader, sets its options and publishes the stream
 * last. setPosition() and getFrame() compare the stored position with the stream's and seek only
 * when they differ. Without a stream, the count is 0, positions are refused and frames are null.
 */
#include "player/mediainput.h"

#include "media/openspec.h"
#include "media/reader/framestream.h"
#include "media/reader/reader.h"
#include "util/filetype.h"

#include <QDebug>

struct MediaInput::Private
{
    ~Private() { qDebug() << "MediaInput: DTOR"; }

    QUrl url;
    QList<QUrl> audioUrls;
    std::unique_ptr<Media::Reader> reader;
    // Borrowed from the reader, so valid only as long as that is; non-null marks a successful
    // init().
    Media::FrameStream *stream = nullptr;
    // Zero-based frame that getFrame() delivers; reading does not advance it.
    qint32 position = 0;
    Media::AspectRatio aspectRatio;
    bool proxy = false;
};

MediaInput::MediaInput(const QUrl &url, const QList<QUrl> &audioUrls, bool proxy) : d(new Private)
{
    d->url = url;
    d->audioUrls = audioUrls;
    d->proxy = proxy;
}

MediaInput *MediaInput::createForFiles(const QUrl &url, const QList<QUrl> &audioUrls)
{
    // The caller owns the result and must call init() before frames can be read.
    return new MediaInput(url, audioUrls, false);
}

MediaInput *MediaInput::createForProxy(const QUrl &url)
{
    return new MediaInput(url, QList<QUrl>(), true);
}

// Defaulted here because the unique_ptr can only delete Private where its type is complete.
MediaInput::~MediaInput() = default;

bool MediaInput::init()
{
    Media::OpenSpec spec;
    spec.setPrimary(d->url);
    spec.setAudio(d->audioUrls);
    spec.setFileType(d->url.isLocalFile() ? Util::FileType::fromFile(d->url.toLocalFile())
                                          : Util::FileType::fromUrl(d->url));
    d->reader = Media::Reader::create(spec);
    if (!d->reader)
        return false;
    // The options up to initialize() are set on a reader that is created but not yet started.
    d->reader->setAllowUnsafeEncodings(true);
    // A proxy without sync-sample information is entered a safe distance
    // before the wanted frame; a local file at the wanted frame itself.
    d->reader->setApproximateGopStart(d->proxy);
    d->reader->setRawVideoEssence(false);
    d->reader->setRawAudioEssence(false);
    d->reader->setAllowUnindexed(false);
    d->reader->setUserFlag(false);
    d->reader->setProduceRawDecodedAudio(false);
    d->reader->setIncludeAncillaryData(false);
    if (!d->reader->initialize()) {
        d->reader.reset();
        return false;
    }
    Media::FrameStream *stream = d->reader->frameStream();
    // Pictures wider than HD are shown at a quarter of their size, decoded in
    // the format's faster mode where it has one.
    if (stream && stream->geometry().size().isWiderThanHd()) {
        // Decided only now, as the picture size comes from the stream that initialize() made
        // available.
        d->reader->setDraftDecode(true);
        d->reader->setDecodeResolution(2);
    }
    if (!stream) {
        qWarning() << "MediaInput: no decodable video found";
        d->reader.reset();
        return false;
    }
    d->stream = stream;
    d->position = 0;
    return true;
}

void MediaInput::setAspectRatio(const Media::AspectRatio &ratio)
{
    d->aspectRatio = ratio;
}

int MediaInput::frameCount()
{
    return d->stream ? d->stream->frameCount() : 0;
}

int MediaInput::position()
{
    return d->position;
}

bool MediaInput::setPosition(int position)
{
    // With 100 frames, 0 to 99 are accepted and 100 is refused; a refusal or failed seek keeps the
    // earlier position.
    if (!d->stream || position < 0 || position >= d->stream->frameCount())
        return false;
    // Playing moves one frame a tick to where the stream already is.
    if (d->stream->position() != position && !d->stream->seek(position))
        return false;
    d->position = position;
    return true;
}

Media::Frame MediaInput::getFrame()
{
    if (!d->stream)
        return Media::Frame();
    // Should reading have moved the stream from 10 to 11, a second call for frame 10 seeks back
    // first.
    if (d->stream->position() != d->position && !d->stream->seek(d->position))
        return Media::Frame();
    Media::Frame frame = d->stream->getFrame();
    // The picture's own ratio wins, then the stream's, then the one from setAspectRatio(); with
    // none valid the frame stays as it is.
    if (!frame.isNull() && !frame.picture().aspectRatio().isValid()) {
        const std::optional<Media::AspectRatio> streamRatio = d->stream->displayAspectRatio();
        if (streamRatio && streamRatio->isValid())
            frame.setAspectRatio(*streamRatio);
        else if (d->aspectRatio.isValid())
            frame.setAspectRatio(d->aspectRatio);
    }
    return frame;
}

// Empty because no index or count is stored here: frameCount() asks the stream each time.
void MediaInput::refreshIndex() {}

bool MediaInput::readsOverNetwork() const
{
    return d->proxy || !d->url.isLocalFile();
}

Media::FrameStream *MediaInput::frameStream() const
{
    return d->stream;
}

Media::Reader *MediaInput::reader() const
{
    // Still owned by this input; null before init() and after one that failed.
    return d->reader.get();
}
