/*
 * Reads a clip through the library's table of C functions and hides its asynchronous jobs behind
 * plain calls. decodeFrame() submits a read job, readComplete() follows it with a decode job,
 * processComplete() copies the pixels into the shared FrameRequest, and flushing the codec makes
 * the caller wait for both. Clip properties, metadata and audio format are fetched on first use
 * and then kept in ReaderImpl, where 0 or empty means not known yet. Failures come back as 0,
 * empty or null values with a log line at most, and the clip methods at the end adapt all this to
 * the signed interface of the reading framework.
 */
#include "media/reader/raw/brawreader.h"

#include "media/reader/raw/brawsdk.h"

#include <QDebug>

#include <climits>
#include <cmath>
#include <limits>

namespace BRaw {

namespace {

// The metadata keys the reader hands out.
const char *const metadataKeys[] = {
    "camera_id", "camera_type", "camera_number", "clip_number", "braw_compression_ratio", "crop_origin",
    "crop_size", "date_recorded", "day_night", "environment", "frameguide_aspect_ratio", "firmware_version",
    "good_take", "lens_type", "manufacturer", "reel_name", "scene", "take", "tone_curve_contrast",
    "tone_curve_highlights", "tone_curve_midpoint", "tone_curve_saturation", "tone_curve_shadows",
    "tone_curve_video_black_level", "viewing_bmdgen", "viewing_gamma", "viewing_gamut",
};

// A clip with more metadata items than this is read only that far.
const int maxMetadataItems = 4096;
// An answer above its limit is not cached, so the getter returns 0 as if the library had not
// answered.
const quint32 maxSampleRate = 768000;
const quint32 maxSide = 65536;

//! A property asked of the library until it answers a value other than 0
//! that is not above `max`.
template <typename Value, typename Object, typename Call>
Value cachedProperty(Value &cache, Object *object, Call call, Value max)
{
    // A null object, such as the audio handle of a clip without audio, leaves the cache at 0
    // without calling the library.
    if (object && cache == 0) {
        Value value = 0;
        if (call(object, &value) == 0 && value <= max)
            cache = value;
    }
    return cache;
}

// The cast to unsigned shows a negative result as its eight hex digits: -1 gives 0xffffffff.
QString code(qint32 result)
{
    return QStringLiteral("0x%1").arg(quint32(result), 8, 16, QLatin1Char('0'));
}

} // namespace

// Owns the library's handles, which build on one another: factory, codec, clip, then audio. Its
// own address is the callbacks' context, so the object must not move while the codec exists;
// Reader keeps it behind a unique_ptr for its whole life.
class Reader::ReaderImpl
{
public:
    explicit ReaderImpl(const QString &path);
    ~ReaderImpl();

    // Static because the library takes plain function pointers; the ReaderImpl comes back through
    // the context argument.
    static void readComplete(void *context, KelmBrawJob *job, int32_t result, KelmBrawFrame *frame);
    static void processComplete(void *context, KelmBrawJob *job, int32_t result, KelmBrawProcessedImage *image);

    FrameRequest *requestOf(KelmBrawJob *job) const;
    QByteArray decodeFrame(quint64 frame);
    void loadMetadata() const;
    quint32 audioBitDepth() const;
    quint32 audioChannels() const;

    // Null when the library could not be acquired, in which case no handle exists and nothing has
    // to be released.
    const Api *api = nullptr;
    // A member and not a local of the constructor, because the library is given its address.
    KelmBrawCallbacks callbacks = {};
    KelmBrawFactory *factory = nullptr;
    KelmBrawCodec *codec = nullptr;
    KelmBrawClip *clip = nullptr;
    KelmBrawClipAudio *clipAudio = nullptr;
    // The mutable members are caches that const getters fill on first use, without a lock.
    mutable uint64_t audioSampleCount = 0;
    mutable quint32 audioBitDepthValue = 0;
    mutable quint32 audioChannelCount = 0;
    mutable quint32 audioSampleRate = 0;
    mutable AudioEncoding audioEncoding;
    // Allocated at the first audio read for one full block and reused by the later ones.
    QByteArray audioBuffer;
    mutable uint64_t frameCount = 0;
    mutable float frameRate = 0;
    mutable QDateTime dateRecorded;
    mutable QString timecodeText;
    mutable quint32 width = 0;
    mutable quint32 height = 0;
    // Set once the clip is open and the callbacks are in place. The getters test it before they
    // touch the clip, because api or clip may be null otherwise.
    bool open = false;
    QString path;
    mutable QVariantMap metadata;
};

// Builds the handles in order and stops at the first failure, leaving open false. The destructor
// releases whatever had been made by then, so no step needs cleanup of its own.
Reader::ReaderImpl::ReaderImpl(const QString &clipPath) : path(clipPath)
{
    callbacks.context = this;
    callbacks.readComplete = &ReaderImpl::readComplete;
    callbacks.processComplete = &ReaderImpl::processComplete;
    api = Sdk::instance().acquire();
    if (!api)
        return;
    factory = api->createFactory(Sdk::instance().folder().toUtf8().constData());
    if (!factory) {
        qDebug() << "BRaw::Reader::ReaderImpl: Failed to create Blackmagic Raw Factory Instance";
        return;
    }
    qint32 result = api->createCodec(factory, &codec);
    if (result != 0) {
        qDebug().noquote() << "BRaw::Reader::ReaderImpl: Failed to create IBlackmagicRaw!: " + code(result);
        // Reset because a failed call may have written to the pointer, and the destructor releases
        // any handle that is not null.
        codec = nullptr;
        return;
    }
    result = api->openClip(codec, path.toUtf8().constData(), &clip);
    if (result != 0) {
        qDebug().noquote() << "BRaw::Reader::ReaderImpl: Failed to open IBlackmagicRawClip! : " + code(result);
        clip = nullptr;
        return;
    }
    result = api->setCallbacks(codec, &callbacks);
    if (result != 0) {
        qDebug().noquote() << "BRaw::Reader::ReaderImpl: Failed to set IBlackmagicRawCallback! : " + code(result);
        return;
    }
    // Set before the audio is queried: a clip whose audio interface can't be had still delivers
    // pictures, with clipAudio left null.
    open = true;
    result = api->queryAudio(clip, &clipAudio);
    if (result != 0) {
        qDebug().noquote() << "BRaw::Reader::ReaderImpl: Failed to get IBlackmagicRawClipAudio! : " + code(result);
        clipAudio = nullptr;
    }
}

// Releases in the reverse order of creation. The library itself goes last, since the release
// functions are called through its table.
Reader::ReaderImpl::~ReaderImpl()
{
    // Without a table acquire() yielded nothing, so there is no matching release() to make.
    if (!api)
        return;
    if (clipAudio)
        api->releaseAudio(clipAudio);
    if (clip)
        api->releaseClip(clip);
    if (codec)
        api->releaseCodec(codec);
    if (factory)
        api->releaseFactory(factory);
    Sdk::instance().release();
}

// Finds the FrameRequest that decodeFrame() or readComplete() attached to the job. Null when there
// is no job or the library can't give its user data; both callbacks then skip the request and just
// release the job.
FrameRequest *Reader::ReaderImpl::requestOf(KelmBrawJob *job) const
{
    void *data = nullptr;
    if (!job || api->jobGetUserData(job, &data) != 0)
        return nullptr;
    return static_cast<FrameRequest *>(data);
}

// Called by the library when a read job ends. On success it starts the decode job for the same
// frame; on failure the result goes into the request and no second job is made. The read job is
// released here on every path.
void Reader::ReaderImpl::readComplete(void *context, KelmBrawJob *job, int32_t result, KelmBrawFrame *frame)
{
    auto *self = static_cast<ReaderImpl *>(context);
    const Api *api = self->api;
    // The request also learns of a failed read, so that the decode reports it.
    FrameRequest *request = self->requestOf(job);
    if (request && result != 0)
        request->status = result;
    if (request && result == 0 && request->decode) {
        quint32 format = 0;
        if (api->frameGetFormat(frame, &format) == 0 && format != KelmBrawFormatRgbaU8)
            qDebug() << "BRaw::Reader::ReaderImpl::CameraCodecCallback::ReadComplete Potential higher colour depth "
                        "detected.";
        // Asks for four bytes a pixel, the layout that the size limit in processComplete() reckons
        // with.
        qint32 status = api->frameSetFormat(frame, KelmBrawFormatRgbaU8);
        if (status != 0)
            qDebug().noquote() << "BRaw::Reader::ReaderImpl::CameraCodecCallback::ReadComplete Failed to "
                                  "SetResourceFormat. "
                                      + code(status);
        KelmBrawJob *decodeJob = nullptr;
        // The steps run as a chain, each one tried only if those before it succeeded. The decode
        // job carries the same request, which is how processComplete() finds where to put the
        // pixels.
        status = api->frameCreateDecodeJob(frame, &decodeJob);
        if (status == 0)
            status = api->jobSetUserData(decodeJob, request);
        if (status == 0)
            status = api->jobSubmit(decodeJob);
        // A submitted job is released by processComplete(). One that was made but not submitted
        // gets no callback, so it has to be released here.
        if (status != 0 && decodeJob)
            api->jobRelease(decodeJob);
        request->status = status;
    }
    if (job)
        api->jobRelease(job);
}

// Called by the library when a decode job ends. It stores the result and the pixels in the
// request, then releases the job even when no request was found.
void Reader::ReaderImpl::processComplete(void *context, KelmBrawJob *job, int32_t result,
                                         KelmBrawProcessedImage *image)
{
    auto *self = static_cast<ReaderImpl *>(context);
    const Api *api = self->api;
    if (FrameRequest *request = self->requestOf(job)) {
        request->status = result;
        quint32 size = 0;
        const void *data = nullptr;
        const qint32 sizeResult = api->imageSizeBytes(image, &size);
        if (sizeResult != 0)
            qDebug().noquote() << QStringLiteral("BRaw::ReaderImpl::decodeFrame Failed to GetResourceSizeBytes for pos "
                                                 ": %1. Error : %2")
                                      .arg(request->frame)
                                      .arg(code(sizeResult));
        const qint32 dataResult = api->imageResource(image, &data);
        if (dataResult != 0)
            qDebug().noquote() << QStringLiteral("BRaw::ReaderImpl::decodeFrame Failed to GetResource for pos : %1. "
                                                 "Error : %2")
                                      .arg(request->frame)
                                      .arg(code(dataResult));
        if (sizeResult == 0 && dataResult == 0 && data) {
            // Nothing past the clip's own picture is taken from the library.
            const quint64 kept = qMin<quint64>(size, quint64(self->width) * self->height * 4);
            // QByteArray copies the bytes here, so the request does not depend on the library's
            // image afterwards. A 1920x1080 clip keeps at most 1920 * 1080 * 4 = 8294400 bytes. If
            // width or height is still 0 nothing is kept, and decodeFrame() reports a failure.
            request->data = QByteArray(static_cast<const char *>(data), int(kept));
        }
    }
    if (job)
        api->jobRelease(job);
}

// Decodes one frame and blocks until it is done. An empty array stands for any failure, and the
// log line carries the error code.
QByteArray Reader::ReaderImpl::decodeFrame(quint64 frame)
{
    // Lives on this stack frame while the jobs hold a pointer to it, so the function must not
    // return between submitting the job and flushing the codec.
    FrameRequest request;
    request.frame = frame;
    uint64_t count = 0;
    bool submitted = false;
    // The count is asked of the library directly and not taken from the cache, so that an error
    // code can be passed on. Frames count from 0: with 100 frames, 99 is the last one accepted.
    const qint32 countResult = api->frameCount(clip, &count);
    if (countResult != 0) {
        request.status = countResult;
    } else if (frame >= count) {
        request.status = Reader::InvalidArgument;
    } else {
        KelmBrawJob *job = nullptr;
        qint32 status = api->createReadJob(clip, frame, &job);
        if (status == 0)
            status = api->jobSetUserData(job, &request);
        if (status == 0)
            status = api->jobSubmit(job);
        // A job that was not submitted gets no callback, so its release falls to this function.
        if (status != 0) {
            if (job)
                api->jobRelease(job);
            request.status = status;
        } else {
            submitted = true;
        }
    }
    // The callbacks write the request on the library's threads; it is read
    // only once every job is done.
    const qint32 flushed = submitted ? api->flushJobs(codec) : 0;
    // The data is tested as well as the status, because the decode can succeed while fetching the
    // image's size or bytes fails, which leaves the data empty.
    if (flushed == 0 && request.status == 0 && !request.data.isEmpty())
        return request.data;
    qDebug().noquote() << QStringLiteral("BRaw::ReaderImpl::decodeFrame Failed to decode frame : %1. Error : %2")
                              .arg(frame)
                              .arg(code(flushed != 0 ? flushed : request.status));
    return QByteArray();
}

// Reads the clip's items into the map on first use. An empty result is not remembered as such, so
// the next call tries again.
void Reader::ReaderImpl::loadMetadata() const
{
    if (!open || !metadata.isEmpty())
        return;
    KelmBrawMetadataIterator *iterator = nullptr;
    if (api->metadataIterator(clip, &iterator) != 0 || !iterator)
        return;
    for (int item = 0; item < maxMetadataItems; ++item) {
        // Tells a key that could not be read, which ends the loop, from an empty key, which just
        // skips its item; the returned text alone would not show the difference.
        bool failed = false;
        const QString key = Media::SdkLibrary::readText(
            [&](char *buffer, qint64 size) -> qint64 {
                quint32 length = 0;
                if (api->iteratorKey(iterator, buffer, quint32(size), &length) != 0) {
                    failed = true;
                    return -1;
                }
                return length;
            },
            "metadata key");
        if (failed)
            break;
        // Starts zeroed. A type that the switch does not handle leaves converted invalid, and the
        // item is passed over.
        KelmBrawVariant value = {};
        if (api->iteratorValue(iterator, &value) == 0) {
            QVariant converted;
            switch (value.type) {
            case KelmBrawVtI2:
                converted = int(value.value.i2);
                break;
            case KelmBrawVtI4:
                converted = int(value.value.i4);
                break;
            case KelmBrawVtR4:
                converted = value.value.r4;
                break;
            case KelmBrawVtText:
                // The length comes from textBytes and not from a terminator, and is cut at 65536
                // bytes. A null text pointer becomes an empty string.
                converted = value.text ? QString::fromUtf8(value.text, int(qMin<quint32>(value.textBytes, 65536)))
                                       : QString();
                break;
            case KelmBrawVtUI1:
                converted = int(value.value.ui1);
                break;
            case KelmBrawVtUI2:
                converted = int(value.value.ui2);
                break;
            case KelmBrawVtUI4:
                converted = uint(value.value.ui4);
                break;
            default:
                break;
            }
            // A key that occurs twice keeps the later value, as insert() replaces.
            if (converted.isValid() && !key.isEmpty())
                metadata.insert(key, converted);
            // Comes after the conversion because the text belongs to the variant; fromUtf8() has
            // made its own copy by now.
            api->clearVariant(&value);
        }
        if (api->iteratorNext(iterator) != 0)
            break;
    }
    // Both breaks above lead here, so the iterator is released however the loop ends.
    api->releaseIterator(iterator);
}

quint32 Reader::ReaderImpl::audioBitDepth() const
{
    // A depth above 64 bits counts as no answer and yields 0, which the callers take as no audio.
    return open ? cachedProperty(audioBitDepthValue, clipAudio, api->audioBitDepth, 64u) : 0;
}

// Caches like cachedProperty() but is written out so that a count above MaxAudioChannels is warned
// about. Such a count is not stored, so the result stays 0 and the warning returns with the next
// call.
quint32 Reader::ReaderImpl::audioChannels() const
{
    if (!open || !clipAudio)
        return 0;
    if (audioChannelCount == 0) {
        quint32 count = 0;
        if (api->audioChannelCount(clipAudio, &count) == 0) {
            if (count <= Reader::MaxAudioChannels)
                audioChannelCount = count;
            else
                qWarning() << "BRaw::Reader: bad audio channel count" << count;
        }
    }
    return audioChannelCount;
}

Reader::Reader(const QString &path) : d(std::make_unique<ReaderImpl>(path)) {}

// Defined here because unique_ptr needs the complete ReaderImpl to delete it, and that type is
// complete in this file alone.
Reader::~Reader() = default;

int Reader::isOpen() const
{
    return d->open ? 1 : 0;
}

quint32 Reader::width() const
{
    return d->open ? cachedProperty(d->width, d->clip, d->api->width, maxSide) : 0;
}

quint32 Reader::height() const
{
    return d->open ? cachedProperty(d->height, d->clip, d->api->height, maxSide) : 0;
}

quint64 Reader::frameCount() const
{
    return d->open ? cachedProperty(d->frameCount, d->clip, d->api->frameCount, std::numeric_limits<uint64_t>::max())
                   : 0;
}

// Turns the library's float into a fraction. Whole rates keep a denominator of 1, so 25 gives
// 25/1. Floats near the NTSC rates map to their exact form, so 29.97 gives 30000/1001. Other rates
// are kept to thousandths, so 12.5 gives 12500/1000.
bool Reader::rateFromFloat(float rate, qint32 *numerator, qint32 *denominator)
{
    // Also refuses NaN and infinity. The upper bound keeps rate * 1000 below a million, well
    // within qint32. On false neither output is written.
    if (!std::isfinite(rate) || rate <= 0 || rate >= 1000)
        return false;
    if (rate == std::floor(rate)) {
        *numerator = qint32(rate);
        *denominator = 1;
    } else if (rate >= 29.97f && rate < 29.98f) {
        *numerator = 30000;
        *denominator = 1001;
    } else if (rate >= 23.976f && rate < 23.98f) {
        *numerator = 24000;
        *denominator = 1001;
    } else if (rate >= 59.94f && rate < 59.95f) {
        *numerator = 60000;
        *denominator = 1001;
    } else {
        *numerator = qint32(rate * 1000.0f);
        *denominator = 1000;
    }
    return true;
}

// Leaves both outputs untouched when the clip is not open, the library gives no rate or the rate
// is refused, so the caller should set them beforehand.
void Reader::frameRate(qint32 *numerator, qint32 *denominator) const
{
    if (!d->open)
        return;
    if (d->frameRate == 0) {
        float rate = 0;
        if (d->api->frameRate(d->clip, &rate) != 0)
            return;
        d->frameRate = rate;
    }
    if (!rateFromFloat(d->frameRate, numerator, denominator))
        qWarning() << "BRaw::Reader: bad frame rate" << d->frameRate;
}

QByteArray Reader::decodeFrame(quint64 frame)
{
    if (!d->open)
        return QByteArray();
    // Called for their side effect: they fill the cached sizes before any job runs.
    // processComplete() reads those on the library's threads to limit the copy, and would keep no
    // bytes with sizes of 0.
    width();
    height();
    return d->decodeFrame(frame);
}

QString Reader::startTimecodeText() const
{
    if (!d->open || !d->timecodeText.isEmpty())
        return d->timecodeText;
    d->timecodeText = Media::SdkLibrary::readText(
        [&](char *buffer, qint64 size) -> qint64 {
            quint32 length = 0;
            // The -1 tells readText() that the call failed. An empty text is not kept as an
            // answer, so a later call asks again.
            return d->api->timecode(d->clip, 0, buffer, quint32(size), &length) == 0 ? qint64(length) : -1;
        },
        "timecode");
    return d->timecodeText;
}

// Expects year, month and day separated by colons and gives midnight UTC of that day. Any other
// form gives an invalid QDateTime and is parsed anew at the next call.
QDateTime Reader::creationDateTime() const
{
    if (!d->open || d->dateRecorded.isValid())
        return d->dateRecorded;
    const QStringList parts = metadataValue(QStringLiteral("date_recorded")).toString().split(QLatin1Char(':'));
    if (parts.size() != 3)
        return QDateTime();
    const QDate date(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    // toInt() gives 0 for text that is not a number, and a date with such a part is invalid, so
    // bad parts are caught here.
    if (!date.isValid())
        return QDateTime();
    d->dateRecorded = QDateTime(date, QTime(0, 0), Qt::UTC);
    return d->dateRecorded;
}

QString Reader::clipNumber() const
{
    return metadataValue(QStringLiteral("clip_number")).toString();
}

QString Reader::scene() const
{
    return metadataValue(QStringLiteral("scene")).toString();
}

QString Reader::take() const
{
    return metadataValue(QStringLiteral("take")).toString();
}

// Gives any item of the clip, including keys outside metadataKeys. An unknown key gives an invalid
// QVariant, whose toString() is empty, so clipNumber(), scene() and take() need no check.
QVariant Reader::metadataValue(const QString &key) const
{
    d->loadMetadata();
    return d->metadata.value(key);
}

// Passes on the items named in metadataKeys and leaves out those the clip lacks or holds as null.
QVariantMap Reader::metadata() const
{
    d->loadMetadata();
    QVariantMap map;
    for (const char *key : metadataKeys) {
        const QVariant value = d->metadata.value(QLatin1String(key));
        if (!value.isNull())
            map.insert(QLatin1String(key), value);
    }
    return map;
}

// Audio exists when the library gives a usable bit depth. That is 0 for a closed clip or a null
// audio handle.
int Reader::hasAudio() const
{
    return d->audioBitDepth() > 0 ? 1 : 0;
}

AudioEncoding Reader::audioEncoding() const
{
    if (d->audioEncoding.isNull()) {
        switch (d->audioBitDepth()) {
        case 8:
            d->audioEncoding = AudioEncoding::pcm8u();
            break;
        case 16:
            d->audioEncoding = AudioEncoding::pcm16le();
            break;
        case 24:
            d->audioEncoding = AudioEncoding::pcm24le();
            break;
        case 32:
            d->audioEncoding = AudioEncoding::pcm32le();
            break;
        // Any other depth, including the 0 of a clip without audio, leaves the encoding null.
        // readAudioBlock() and clipAudioFrameBytes() take that as having no audio to read.
        default:
            break;
        }
    }
    return d->audioEncoding;
}

quint32 Reader::audioChannelCount() const
{
    return d->audioChannels();
}

quint32 Reader::audioSampleRate() const
{
    return d->open ? cachedProperty(d->audioSampleRate, d->clipAudio, d->api->audioSampleRate, maxSampleRate) : 0;
}

quint64 Reader::audioSampleCount() const
{
    return d->open ? cachedProperty(d->audioSampleCount, d->clipAudio, d->api->audioSampleCount,
                                    std::numeric_limits<uint64_t>::max())
                   : 0;
}

// Reads the block with the given index, counted in units of AudioBlockFrames sample frames. The
// result is empty past the end, without audio or on a failed read, and shorter than a full block
// when fewer frames are left.
QByteArray Reader::readAudioBlock(quint64 block)
{
    const quint32 bits = d->audioBitDepth();
    const quint32 channels = d->audioChannels();
    if (audioEncoding().isNull() || channels == 0)
        return QByteArray();
    const quint64 count = audioSampleCount();
    // Rounds up so that a partly filled last block counts: one frame more than a full block makes
    // two blocks, 0 and 1. No samples means no blocks.
    if (block >= (count + AudioBlockFrames - 1) / AudioBlockFrames)
        return QByteArray();
    // Bytes of one sample across all channels: 2 channels of 24 bits take 6. Depth and channel
    // count stay fixed once cached, so the buffer allocated below fits every later block.
    const quint32 frameBytes = channels * bits / 8;
    if (d->audioBuffer.isEmpty())
        d->audioBuffer = QByteArray(int(frameBytes * AudioBlockFrames), '\0');
    quint32 framesRead = 0;
    quint32 bytesRead = 0;
    const qint32 result = d->api->audioRead(d->clipAudio, block * AudioBlockFrames, AudioBlockFrames,
                                            d->audioBuffer.data(), quint32(d->audioBuffer.size()), &framesRead,
                                            &bytesRead);
    if (result != 0)
        return QByteArray();
    // Whole sample frames that the buffer holds, whatever the counts say.
    const quint32 kept = qMin(qMin(bytesRead, quint32(d->audioBuffer.size())), qMin(framesRead, AudioBlockFrames) * frameBytes);
    // Cuts off a broken last frame: with 6 bytes a frame, 100 bytes become 96. The result stays
    // intact when the buffer is reused, since QByteArray detaches shared data before it is written
    // to.
    return d->audioBuffer.left(int(kept - kept % frameBytes));
}

qint64 Reader::clipFrameCount() const
{
    // Frame numbers of the reading framework are ints.
    return qint64(qMin<quint64>(frameCount(), quint64(INT_MAX)));
}

// A negative frame gives an empty array here; converted to unsigned it would turn into a huge
// frame number.
QByteArray Reader::clipDecodeFrame(qint64 frame)
{
    return frame >= 0 ? decodeFrame(quint64(frame)) : QByteArray();
}

// Limited to the largest qint64, so that a huge unsigned count does not turn negative.
qint64 Reader::clipAudioSampleCount() const
{
    return qint64(qMin<quint64>(audioSampleCount(), quint64(std::numeric_limits<qint64>::max())));
}

// Gives 0 instead of the block size when the clip has no audio encoding or no channels.
qint64 Reader::clipAudioBlockFrames() const
{
    return clipAudioFrameBytes() > 0 ? AudioBlockFrames : 0;
}

// For example, 2 channels of 16 bits give 4 bytes, and a null encoding gives 0.
int Reader::clipAudioFrameBytes() const
{
    return audioEncoding().isNull() ? 0 : int(d->audioChannels() * d->audioBitDepth() / 8);
}

QByteArray Reader::clipReadAudioBlock(qint64 block)
{
    return block >= 0 ? readAudioBlock(quint64(block)) : QByteArray();
}

} // namespace BRaw
