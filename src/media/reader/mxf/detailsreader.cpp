/*
 * Answers questions about an MXF file by forwarding them to one Reader, opened in the constructor
 * and kept for the object's lifetime. Single picture and sound values come mostly from the first
 * video or audio descriptor, while names, dates, timecode and ids come from the material, file and
 * other source packages. Nothing is cached here: a call looks its package or descriptor up again
 * and falls back to a default when there is none.
 */
#include "media/reader/mxf/detailsreader.h"

#include "media/reader/mxf/audioessencedescriptor.h"
#include "media/reader/mxf/package.h"
#include "media/reader/mxf/reader.h"
#include "media/reader/mxf/sourceclip.h"
#include "media/reader/mxf/timecodecomponent.h"
#include "media/reader/mxf/track.h"
#include "media/reader/mxf/umid.h"
#include "media/reader/mxf/videoessencedescriptor.h"

#include <QDebug>

namespace Mxf {

DetailsReader::DetailsReader(QIODevice *device, bool headerOnly)
    : m_reader(std::make_unique<Reader>(device))
{
    // The mode is set before open() so that it already applies when the file is opened.
    m_reader->setHeaderOnly(headerOnly);
    m_reader->open();
}

// Defaulted here, where Reader is a complete type; the header only forward-declares it, and
// unique_ptr cannot delete an incomplete type.
DetailsReader::~DetailsReader() = default;

int DetailsReader::operationalPattern() const
{
    return m_reader->operationalPattern();
}

// Later video descriptors are ignored by the getters built on this one. A null result is what
// hasVideo() tests and what those getters turn into their fallbacks.
VideoEssenceDescriptor *DetailsReader::videoEssenceDescriptor() const
{
    const QList<VideoEssenceDescriptor *> list = m_reader->videoDescriptors();
    return list.isEmpty() ? nullptr : list.first();
}

AudioEssenceDescriptor *DetailsReader::audioEssenceDescriptor() const
{
    const QList<AudioEssenceDescriptor *> list = m_reader->audioDescriptors();
    return list.isEmpty() ? nullptr : list.first();
}

bool DetailsReader::hasAudio() const
{
    // An MXF file begins with a partition, so essence cannot sit at offset 0, and 0 can stand for
    // none found.
    if (firstEssenceOffset() == 0) {
        qWarning() << "no essence found";
        return false;
    }
    // The channel sum covers the file package's descriptors, whereas rate and quantisation are
    // checked on the reader's first audio descriptor alone. Both halves of the rate must be
    // non-zero, so the 0/0 of an absent item is refused.
    if (m_reader->file() && totalAudioChannels() > 0) {
        const AudioEssenceDescriptor *audio = audioEssenceDescriptor();
        if (audio && audio->bitsPerSample() != 0 && audio->sampleRateNumerator() != 0
            && audio->sampleRateDenominator() != 0)
            return true;
        qWarning() << "missing audio quantization or rate";
        return false;
    }
    qWarning() << "no audio channels found";
    return false;
}

// The edit rate is the video descriptor's sample rate. Without video both halves are 0, so test
// the denominator before dividing.
qint32 DetailsReader::editRateNumerator() const
{
    const VideoEssenceDescriptor *video = videoEssenceDescriptor();
    return video ? video->sampleRateNumerator() : 0;
}

qint32 DetailsReader::editRateDenominator() const
{
    const VideoEssenceDescriptor *video = videoEssenceDescriptor();
    return video ? video->sampleRateDenominator() : 0;
}

qint32 DetailsReader::aspectRatioNumerator() const
{
    const VideoEssenceDescriptor *video = videoEssenceDescriptor();
    return video ? video->aspectRatioNumerator() : 0;
}

qint32 DetailsReader::aspectRatioDenominator() const
{
    const VideoEssenceDescriptor *video = videoEssenceDescriptor();
    return video ? video->aspectRatioDenominator() : 0;
}

quint32 DetailsReader::storedWidth() const
{
    const VideoEssenceDescriptor *video = videoEssenceDescriptor();
    return video ? video->storedWidth() : 0;
}

quint32 DetailsReader::storedHeight() const
{
    const VideoEssenceDescriptor *video = videoEssenceDescriptor();
    return video ? video->storedHeight() : 0;
}

std::optional<FrameLayout> DetailsReader::frameLayout() const
{
    const VideoEssenceDescriptor *video = videoEssenceDescriptor();
    return video ? video->frameLayout() : std::nullopt;
}

qint32 DetailsReader::frameSampleSize() const
{
    const VideoEssenceDescriptor *video = videoEssenceDescriptor();
    return video ? video->frameSampleSize() : 0;
}

quint32 DetailsReader::avidResolutionId() const
{
    const VideoEssenceDescriptor *video = videoEssenceDescriptor();
    return video ? video->resolutionId() : 0;
}

Key DetailsReader::essenceCodingLabel() const
{
    const VideoEssenceDescriptor *video = videoEssenceDescriptor();
    return video ? video->pictureEssenceCoding() : Key();
}

quint32 DetailsReader::extraEssenceOffset() const
{
    const VideoEssenceDescriptor *video = videoEssenceDescriptor();
    return video ? video->extraEssenceOffset() : 0;
}

// Without a video descriptor the answer is 0, even if the file package has a clip. The clip's
// duration is clamped before the cast: -1 becomes 0 and 3000000000 becomes 2147483647.
qint32 DetailsReader::externalDuration() const
{
    const VideoEssenceDescriptor *video = videoEssenceDescriptor();
    if (!video)
        return 0;
    if (video->length() != 0)
        return video->length();
    if (const Package *package = m_reader->file()) {
        if (const SourceClip *clip = package->firstSourceClip())
            return qint32(qBound<qint64>(0, clip->duration(), std::numeric_limits<qint32>::max()));
    }
    return 0;
}

quint32 DetailsReader::audioQuantizationBits() const
{
    const AudioEssenceDescriptor *audio = audioEssenceDescriptor();
    return audio ? audio->bitsPerSample() : 0;
}

quint32 DetailsReader::audioChannelCount() const
{
    const AudioEssenceDescriptor *audio = audioEssenceDescriptor();
    return audio ? audio->channels() : 0;
}

// Only a denominator of 1 with a positive numerator is accepted: 44100/1 gives 44100, while 0/0 or
// 48000/1001 gives the fallback. The result is therefore always positive.
int DetailsReader::audioSampleRate() const
{
    const AudioEssenceDescriptor *audio = audioEssenceDescriptor();
    if (audio && audio->sampleRateDenominator() == 1 && audio->sampleRateNumerator() > 0)
        return audio->sampleRateNumerator();
    qWarning() << "OpAtomAudioStream: bad or non-integer sample rate" << (audio ? audio->sampleRateNumerator() : 0)
               << (audio ? audio->sampleRateDenominator() : 0);
    return 48000;
}

quint32 DetailsReader::totalAudioChannels() const
{
    const Package *package = m_reader->file();
    if (!package)
        return 0;
    // Summed in 64 bits and capped on return, so huge channel counts cannot wrap round to a small
    // total.
    quint64 total = 0;
    for (const AudioEssenceDescriptor *audio : package->audioDescriptors())
        total += audio->channels();
    return quint32(qMin<quint64>(total, std::numeric_limits<quint32>::max()));
}

qint64 DetailsReader::offsetFromStart() const
{
    qint64 start = 0;
    if (const Package *material = m_reader->material()) {
        if (const SourceClip *clip = material->firstSourceClip())
            start = clip->startPosition();
    }
    qDebug() << "DetailsReader::offsetFromStart() mp " << start;
    return start;
}

// The index is zero-based within the file package's track list. A result of 0 can be a real
// origin, a missing package or an index out of range; only the log tells them apart.
qint64 DetailsReader::sourcePackageTrackOrigin(int track) const
{
    const Package *package = m_reader->file();
    if (!package)
        return 0;
    const QList<Track *> tracks = package->tracks();
    if (track >= 0 && track < tracks.size()) {
        qDebug() << "DetailsReader::sourcePackageTrackOrigin()" << track << tracks.at(track)->origin();
        return tracks.at(track)->origin();
    }
    qDebug() << "DetailsReader::sourcePackageTrackOrigin() : track not found" << track;
    return 0;
}

// A material package timecode wins outright, even when it is 0. Next comes the file package's
// first clip position, if positive, and last the other source's timecode. A clip position of 0 and
// a source timecode of 90000 give 90000; a negative position without such a timecode gives 0.
qint64 DetailsReader::startTimecodeFrames() const
{
    if (const Package *material = m_reader->material()) {
        if (const TimecodeComponent *component = material->timecodeComponent())
            return component->startTimecode();
    }
    qint32 start = 0;
    if (const Package *package = m_reader->file()) {
        if (const SourceClip *clip = package->firstSourceClip())
            start = qint32(clip->startPosition());
    }
    if (start > 0)
        return start;
    qint32 other = 0;
    if (const Package *package = m_reader->otherSource()) {
        if (const TimecodeComponent *component = package->timecodeComponent())
            other = qint32(component->startTimecode());
    }
    return qMax(start, other);
}

// Looks in the material package and then the other source, as startTimecodeFrames() does, but has
// no step for the clip position, which is a bare frame number. An empty result means no timecode
// component was found, as distinct from false for a non-drop one.
std::optional<bool> DetailsReader::dropFrame() const
{
    if (const Package *material = m_reader->material()) {
        if (const TimecodeComponent *component = material->timecodeComponent())
            return component->dropFrame();
    }
    if (const Package *package = m_reader->otherSource()) {
        if (const TimecodeComponent *component = package->timecodeComponent())
            return component->dropFrame();
    }
    return std::nullopt;
}

QString DetailsReader::clipName() const
{
    const Package *material = m_reader->material();
    return material ? material->name() : QString();
}

QString DetailsReader::sourceName() const
{
    const Package *other = m_reader->otherSource();
    return other ? other->name() : QString();
}

QDateTime DetailsReader::created() const
{
    const Package *material = m_reader->material();
    return material ? material->created() : QDateTime();
}

QDateTime DetailsReader::modified() const
{
    const Package *material = m_reader->material();
    return material ? material->modified() : QDateTime();
}

qint64 DetailsReader::firstEssenceOffset() const
{
    return m_reader->firstEssenceOffset();
}

qint64 DetailsReader::firstEssenceLength() const
{
    return m_reader->firstEssenceLength();
}

void DetailsReader::fillIds(Media::DescriptorBase &descriptor) const
{
    // Each id is written only when its package exists; otherwise the descriptor keeps the value it
    // had.
    if (const Package *material = m_reader->material())
        descriptor.masterMobId = umidToString(material->umid());
    if (const Package *file = m_reader->file())
        descriptor.fileMobId = umidToString(file->umid());
    if (const Package *other = m_reader->otherSource())
        descriptor.sourceMobId = umidToString(other->umid());
}

// Without video the descriptor still gets its package ids, but neither data nor offsets.
Media::VideoDescriptor DetailsReader::videoDescriptor() const
{
    Media::VideoDescriptor descriptor;
    if (const VideoEssenceDescriptor *video = videoEssenceDescriptor()) {
        descriptor.setData(video->toVariant());
        descriptor.setDataOffset(firstEssenceOffset());
        descriptor.setFrameIndexOffset(m_reader->firstIndexOffset());
    }
    fillIds(descriptor);
    return descriptor;
}

// Covers all the reader's audio descriptors, in its order, unlike the getters that use the first.
// The entries share the same package ids.
QList<Media::AudioDescriptor> DetailsReader::audioDescriptors() const
{
    QList<Media::AudioDescriptor> list;
    for (const AudioEssenceDescriptor *audio : m_reader->audioDescriptors()) {
        Media::AudioDescriptor descriptor;
        descriptor.setData(audio->toVariant());
        fillIds(descriptor);
        list << descriptor;
    }
    return list;
}

QMap<QString, QVariant> DetailsReader::taggedValues() const
{
    return m_reader->taggedValues();
}

} // namespace Mxf
