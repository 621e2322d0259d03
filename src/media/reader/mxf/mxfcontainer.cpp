/*
 * Opens an MXF file and prepares its packet reader, encoding, streams and metadata. create picks
 * the container class by operational pattern and hands it the opened device; initialize then works
 * in a fixed order, as the frame rate comes with the packet reader, the encoding needs that rate,
 * and the video streams need both reader and encoding. Subclasses supply the index, the fallback
 * reader and the stream lists. Position and picture-group queries go to the first video stream,
 * while a seek moves the streams of all three kinds.
 */
#include "media/reader/mxf/mxfcontainer.h"

#include "media/reader/mxf/detailsreader.h"
#include "media/reader/mxf/file.h"
#include "media/reader/mxf/index.h"
#include "media/reader/mxf/indexpacketreader.h"
#include "media/reader/mxf/mxfarrirawvideostream.h"
#include "media/reader/mxf/mxfaudiostream.h"
#include "media/reader/mxf/mxfdatastream.h"
#include "media/reader/mxf/mxfencoding.h"
#include "media/reader/mxf/mxfvideostream.h"
#include "media/reader/mxf/op1acontainer.h"
#include "media/reader/mxf/opatomcontainer.h"
#include "media/reader/mxf/opsonycustomcontainer.h"
#include "media/reader/mxf/reader.h"
#include "media/reader/mxf/videoessencedescriptor.h"
#include "media/reader/urlopener.h"
#include "util/rational.h"

#include <QDebug>
#include <QIODevice>

#include <climits>

namespace Media {

namespace {

// Has to equal the family number of the ARRIRAW encoding, since newVideoStream chooses the stream
// class by it.
constexpr Encoding::Family ArriRawFamily = 35;

} // namespace

// Does not call initialize; the caller does that before using the container.
std::unique_ptr<Container> MxfContainer::create(const OpenSpec &spec)
{
    std::unique_ptr<QIODevice> device = UrlOpener::openUrl(spec.primary());
    if (!device)
        return nullptr;
    // The reader is a temporary that borrows the device and is gone before the device moves into
    // the container.
    const int pattern = Mxf::Reader(device.get()).operationalPattern();
    if (pattern == Mxf::OpAtom)
        return std::make_unique<OpAtomContainer>(spec, std::move(device));
    if (!spec.audio().isEmpty())
        qWarning() << "audio urls supplied with op1a - will be ignored";
    if (pattern == Mxf::OpSonyCustom)
        return std::make_unique<OpSonyCustomContainer>(spec, std::move(device));
    // Other patterns land here, an unknown one included; MxfContainer::initialize turns that one
    // down.
    return std::make_unique<Op1aContainer>(spec, std::move(device));
}

MxfContainer::MxfContainer(const OpenSpec &spec, std::unique_ptr<QIODevice> device)
    : Container(spec)
    , m_device(std::move(device))
{
}

// Defaulted here because the header only forward-declares the owned types, and unique_ptr needs
// them complete to delete them. Members go in reverse order of declaration, so the streams are
// destroyed before the packet reader, index, file and device they borrow.
MxfContainer::~MxfContainer() = default;

FrameRate MxfContainer::rateOf(qint32 numerator, qint32 denominator, const Mxf::DetailsReader &details)
{
    // A zero or negative part gives a default rate and keeps a zero denominator away from
    // Rational.
    if (numerator <= 0 || denominator <= 0)
        return FrameRate();
    const Rational reduced(numerator, denominator, true);
    bool drop = false;
    if (const std::optional<bool> fromTimecode = details.dropFrame()) {
        drop = *fromTimecode;
    } else {
        // Tests the values as the file gives them, before reduction: 30000/1001 is guessed as
        // drop-frame, 24000/1001 is not.
        drop = denominator == 1001 && (numerator == 30000 || numerator == 60000);
        qWarning() << "Mxf::Container: guessed drop frame =" << drop;
    }
    return FrameRate(reduced.numerator(), reduced.denominator(), drop);
}

bool MxfContainer::initialize()
{
    if (!m_device)
        return false;
    const Mxf::DetailsReader details(m_device.get());
    if (details.operationalPattern() == Mxf::UnknownPattern) {
        qWarning() << "MxfContainer: unknown operation pattern";
        return false;
    }
    // The video descriptor is appended further down, so without this a second call would list it
    // twice.
    m_videoDescriptors.clear();
    m_audioDescriptors.clear();
    // With the offset switched off, m_startOffset keeps its initial 0. setApplyStartOffset
    // therefore has an effect only when called before initialize.
    if (!m_skipStartOffset) {
        m_startOffset = details.offsetFromStart();
        qDebug() << "MxfContainer::initialize() start offset " << m_startOffset;
        if (m_startOffset < 0 || m_startOffset > INT_MAX) {
            qWarning() << "MxfContainer::initialize: start offset of" << m_startOffset
                       << "edit units is not a frame of the file; reading from its first edit unit";
            m_startOffset = 0;
        }
    }

    const bool hasVideo = details.hasVideo();
    if (hasVideo) {
        if (!setUpPacketReader(details))
            return false;
        // Has to follow setUpPacketReader: the rate selects the table of encodings, and the fixed
        // frame size tells apart rows that share a label.
        m_encoding = MxfEncoding(details, m_frameRate, m_packetReader->fixedFrameSize()).encoding();
        if (m_encoding.isNull())
            return false;
        initVideoStreams(details);
        if (m_videoStreams.empty()) {
            qWarning() << "MxfContainer: no video found";
            return false;
        }
    } else if (details.audioEssenceDescriptor()) {
        // The result is not tested here; a sound-only file is judged below by whether it ended up
        // with audio streams.
        setUpSoundOnly(details);
    }

    const quint32 quantization = details.audioQuantizationBits();
    // Lets 0, 8, 16, 24 and 32 bits through; 20 fails the division test. A file with pictures then
    // opens without sound, a file of sound alone is refused.
    if (quantization < 33 && quantization % 8 == 0)
        initAudioStreams(details);
    else
        qWarning() << "MxfContainer: unhandled audio quantization, ignoring audio";
    // A file of sound alone is only worth opening with its sound streams.
    if (!hasVideo && (!details.hasAudio() || m_audioStreams.empty())) {
        qWarning() << "MxfContainer: no video or audio";
        return false;
    }
    initDataStreams(details);

    m_clipName = details.clipName();
    m_sourceName = details.sourceName();
    m_creationDate = details.created();
    m_modificationDate = details.modified();
    if (hasVideo) {
        const qint32 numerator = details.aspectRatioNumerator();
        const qint32 denominator = details.aspectRatioDenominator();
        if (numerator > 0 && denominator > 0) {
            const Rational ratio(numerator, denominator, true);
            m_aspectRatio = AspectRatio(ratio.numerator(), ratio.denominator(), AspectRatio::DisplayAspectRatio);
        } else {
            m_aspectRatio = AspectRatio();
        }
        m_videoDescriptors << details.videoDescriptor();
    }
    m_audioDescriptors = details.audioDescriptors();
    qint64 firstFrame = 0;
    // The builtin returns true when the sum does not fit in firstFrame. Normally a start timecode
    // of 90000 frames and an offset of 25 give 90025.
    if (__builtin_add_overflow(details.startTimecodeFrames(), m_startOffset, &firstFrame)) {
        qWarning() << "MxfContainer::initialize: start timecode of" << details.startTimecodeFrames()
                   << "frames cannot be counted; the clip starts at the file's own start timecode";
        firstFrame = details.startTimecodeFrames();
    }
    m_startTimecode = Timecode::fromFrames(firstFrame, m_frameRate);
    m_metadata = details.taggedValues();
    return true;
}

// Prefers the index and falls back to the subclass's reader, setting m_frameRate from whichever
// source was used. The index object stays in m_index even when the fallback is chosen.
bool MxfContainer::setUpPacketReader(const Mxf::DetailsReader &details)
{
    m_file = std::make_unique<Mxf::File>(m_device.get());
    m_index = createIndex(m_file.get());
    // Both values from the metadata are handed over before build(), which comes after them so that
    // it can take them into account.
    if (details.externalDuration() > 0)
        m_index->setExternalDuration(details.externalDuration());
    // Clamped because the setter receives a signed 32-bit number, in which a larger unsigned value
    // would turn negative.
    if (details.extraEssenceOffset() > 0)
        m_index->setExtraEssenceOffset(qint32(qMin<quint32>(details.extraEssenceOffset(), INT_MAX)));
    // build() stands first, so the index is built even for a container that then declines to read
    // through it.
    if (m_index->build() && readsThroughIndex()) {
        m_packetReader = std::make_unique<Mxf::IndexPacketReader>(m_index.get());
        m_frameRate = rateOf(m_index->editRateNumerator(), m_index->editRateDenominator(), details);
    } else if (details.editRateNumerator() != 0 && details.editRateDenominator() != 0) {
        m_packetReader = createPacketReader(details, m_device.get());
        m_frameRate = rateOf(details.editRateNumerator(), details.editRateDenominator(), details);
    }
    // Catches both failures: no edit rate to try the fallback with, and a fallback that returned
    // null.
    if (!m_packetReader) {
        qWarning() << "Media::MxfContainer: failed to find an index "
                   << "and not enough info to use a dumb packet reader";
        return false;
    }
    return true;
}

bool MxfContainer::setUpSoundOnly(const Mxf::DetailsReader &details)
{
    m_file = std::make_unique<Mxf::File>(m_device.get());
    m_index = createIndex(m_file.get());
    if (!m_index->build()) {
        qWarning() << "MxfContainer: no index for a file of sound alone";
        return false;
    }
    m_frameRate = rateOf(m_index->editRateNumerator(), m_index->editRateDenominator(), details);
    // OP-Atom sound gets no shared reader, so m_packetReader stays null for it.
    if (details.operationalPattern() != Mxf::OpAtom)
        m_packetReader = std::make_unique<Mxf::IndexPacketReader>(m_index.get());
    return true;
}

// Needs m_encoding and m_packetReader to be set; the stream keeps no ownership of the reader it is
// given.
std::unique_ptr<MxfVideoStream> MxfContainer::newVideoStream(int component)
{
    if (m_encoding.family() == ArriRawFamily)
        return std::make_unique<MxfArriRawVideoStream>(m_device.get(), m_packetReader.get(), component, m_encoding);
    return std::make_unique<MxfVideoStream>(m_packetReader.get(), component, m_encoding);
}

void MxfContainer::createVideoStream(int component, const Mxf::DetailsReader &details)
{
    std::unique_ptr<MxfVideoStream> stream = newVideoStream(component);
    stream->setLocation(TrackLocation(m_spec.primary(), component));
    const qint64 origin = details.sourcePackageTrackOrigin(component);
    if (m_startOffset != 0 && origin != 0)
        qWarning() << "MxfContainer::createVideoStream: video startOffset_ " << m_startOffset << " origin " << origin
                   << " both non-zero is not yet handled";
    // The start offset of the file takes precedence and the origin of the track counts only when
    // that is 0: offset 0 with origin 3 starts at 3.
    stream->setStartOffset(m_startOffset != 0 ? m_startOffset : origin);
    m_videoStreams.push_back(std::move(stream));
}

// The stream remains the container's. The range is tested before the cast, which would turn -1
// into a huge index; audioStream and dataStream do the same.
VideoStream *MxfContainer::videoStream(int index)
{
    return index >= 0 && index < videoStreamCount() ? m_videoStreams.at(size_t(index)).get() : nullptr;
}

AudioStream *MxfContainer::audioStream(int index)
{
    return index >= 0 && index < audioStreamCount() ? m_audioStreams.at(size_t(index)).get() : nullptr;
}

DataStream *MxfContainer::dataStream(int index)
{
    return index >= 0 && index < dataStreamCount() ? m_dataStreams.at(size_t(index)).get() : nullptr;
}

int MxfContainer::frameCount() const
{
    return m_videoStreams.empty() ? 0 : m_videoStreams.front()->frameCount();
}

int MxfContainer::pos() const
{
    return m_videoStreams.empty() ? 0 : m_videoStreams.front()->streamPosition();
}

bool MxfContainer::seek(int frame)
{
    bool ok = true;
    // The seek stands before "&& ok" so that it runs even after an earlier stream has failed; the
    // other order would leave the remaining streams at their old frame.
    for (const auto &stream : m_videoStreams)
        ok = stream->seekToFrame(frame) && ok;
    for (const auto &stream : m_audioStreams)
        ok = stream->seekToFrame(frame) && ok;
    for (const auto &stream : m_dataStreams)
        ok = stream->seekToFrame(frame) && ok;
    return ok;
}

bool MxfContainer::seekAudio(qint64)
{
    qWarning() << "TODO MxfContainer::seekAudio";
    return false;
}

AudioEncoding MxfContainer::audioEncoding() const
{
    return m_audioStreams.empty() ? AudioEncoding() : m_audioStreams.front()->encoding();
}

// Without video there are no picture groups, so each frame is its own start; firstDecodedFrame and
// gopStartAtOrAfter likewise return their argument.
std::optional<int> MxfContainer::gopStartToDecode(int frame) const
{
    return m_videoStreams.empty() ? std::optional<int>(frame) : m_videoStreams.front()->gopStartToDecode(frame);
}

int MxfContainer::firstDecodedFrame(int groupStart) const
{
    return m_videoStreams.empty() ? groupStart : m_videoStreams.front()->firstDecodedFrame(groupStart);
}

int MxfContainer::gopStartAtOrAfter(int frame) const
{
    return m_videoStreams.empty() ? frame : m_videoStreams.front()->gopStartAtOrAfter(frame);
}

std::optional<VideoDescriptor> MxfContainer::videoDescriptor(int index) const
{
    if (index >= 0 && index < m_videoDescriptors.size())
        return m_videoDescriptors.at(index);
    qWarning() << "MxfContainer::videoDescriptor index:" << index << "out of range. size:" << m_videoDescriptors.size();
    return std::nullopt;
}

std::optional<AudioDescriptor> MxfContainer::audioDescriptor(int index) const
{
    // When the metadata gave no audio descriptors at all, the stream describes itself. A list with
    // some entries is used as it is, even if it is shorter than the number of streams.
    if (m_audioDescriptors.isEmpty() && index >= 0 && index < audioStreamCount())
        return m_audioStreams.at(size_t(index))->descriptor();
    if (index >= 0 && index < m_audioDescriptors.size())
        return m_audioDescriptors.at(index);
    qWarning() << "MxfContainer::audioDescriptor index:" << index << "out of range. size:" << m_audioDescriptors.size();
    return std::nullopt;
}

} // namespace Media
