/*
 * Serves the frames of a video track, one sample per packet, and finds where decoding has to start
 * for a given frame. initialize() picks the encoding from the sample description, fills its gaps
 * from the track and installs the transformer for H.264 or HEVC. It has to run before the group
 * searches, because the HEVC length size it stores decides how they work. The searches use the
 * track's sync and composition tables and, for HEVC, also read unit headers through the device
 * that delivers the packets.
 */
#include "media/reader/mov/movvideostream.h"

#include "media/encodings.h"
#include "media/reader/mov/movavctoh264bytestream.h"
#include "media/reader/mov/movencoding.h"
#include "media/reader/mov/movhevctoh265bytestream.h"
#include "media/reader/mov/sampletable.h"
#include "media/reader/mov/videotrack.h"
#include "media/reader/mpeg2pictureinfo.h"
#include "util/rational.h"

#include <QDebug>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Media {

namespace {

constexpr Encoding::Family H264Family = 19;
constexpr Encoding::Family HevcFamily = 47;
using HevcUnits = MovHevcToH265ByteStream;
// Parameter sets, delimiters and messages that may stand before a sample's
// first picture unit.
constexpr int MaxUnitsBeforePicture = 64;

// A rate equal to the first fraction is replaced by the second: a time scale of 2997 with a
// duration of 100 is 29.97 and becomes 30000/1001.
struct RateCorrection
{
    qint64 numerator, denominator;
    int toNumerator, toDenominator;
};

// Rates written with rounded time scales that stand for the NTSC rates.
const RateCorrection rateCorrections[] = {
    {1199, 50, 24000, 1001},    {2997, 125, 24000, 1001}, {2997, 100, 30000, 1001},
    {5994, 100, 60000, 1001},   {90000, 1501, 60000, 1001}, {90000, 1498, 60, 1},
};

struct RateBand
{
    double above, below;
    int numerator, denominator;
};

const RateBand rateBands[] = {
    {23.95, 23.99, 24000, 1001},
    {29.95, 29.99, 30000, 1001},
    {59.92, 59.99, 60000, 1001},
    {60.01, 60.09, 60, 1},
};

//! The rate numerator/denominator reduced and corrected; invalid when it does
//! not fit.
FrameRate correctedRate(qint64 numerator, qint64 denominator)
{
    if (numerator <= 0 || denominator <= 0)
        return FrameRate();
    const qint64 divisor = Rational::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
    // Cross-multiplying compares values, so the table entries need not be reduced: 90000/1498
    // arrives here as 45000/749 and still matches, giving 60/1.
    for (const RateCorrection &c : rateCorrections) {
        if (numerator * c.denominator == c.numerator * denominator)
            return FrameRate(c.toNumerator, c.toDenominator, false);
    }
    if (numerator > std::numeric_limits<qint32>::max() || denominator > std::numeric_limits<qint32>::max())
        return FrameRate();
    return FrameRate(int(numerator), int(denominator), false);
}

//! The power of ten that keeps four to five significant digits of a rate.
qint64 rateScale(double fps)
{
    // 12.5 has the whole part 12 and takes 1000, so the caller builds 12500/1000, which reduces to
    // 25/2.
    const qint64 whole = qint64(fps);
    if (whole < 10)
        return 10000;
    if (whole < 100)
        return 1000;
    if (whole < 1000)
        return 100;
    if (whole < 10000)
        return 10;
    return 1;
}

bool isWhole(double value)
{
    return std::isfinite(value) && value > 0 && value < 4294967296.0 && value == std::floor(value);
}

} // namespace

MovVideoStream::MovVideoStream(QIODevice *device, Mov::VideoTrack *track)
    : MovStream(device)
    , m_track(track)
    , m_transformer(new NullPacketTransformer)
{
}

MovVideoStream::~MovVideoStream() = default;

int MovVideoStream::frameCount() const
{
    return int(qMin<qint64>(m_track->frameCount(), std::numeric_limits<int>::max()));
}

// The packet's index plus the track's display delta is the frame it is shown as: packet 4 with a
// delta of 3 is frame 7. An index or a result outside the track gives -1.
int MovVideoStream::currentPacketShownAs() const
{
    const int index = currentPacketIndex();
    if (index < firstPosition() || index >= frameCount())
        return -1;
    const qint64 shown = qint64(index) + displayDelta(index);
    return shown >= 0 && shown < frameCount() ? int(shown) : -1;
}

int MovVideoStream::displayDelta(int frame) const
{
    if (!m_track->hasCompositionOffsets())
        return 0;
    return int(qBound<qint64>(std::numeric_limits<int>::min(), m_track->displayDelta(frame),
                              std::numeric_limits<int>::max()));
}

// The depth reaches the encoding in completeEncoding(), so it has to be set before initialize().
bool MovVideoStream::setBitDepth(int bits)
{
    m_bitDepth = bits;
    return true;
}

// The order matters: completeEncoding() works on the chosen encoding and installTransformer() goes
// by its family. For MPEG-2 the choice itself reads a packet, while the pass-through transformer
// is still in place.
bool MovVideoStream::initialize()
{
    m_encoding = chooseEncoding();
    if (m_encoding.isNull())
        return false;
    completeEncoding();
    return installTransformer();
}

// mp4v covers several codecs, so there the object type decides: 0x20 to 0x23 is accepted only with
// m_allowUnsafe, and 0x60 to 0x64 needs a look at a picture. A null result makes initialize()
// fail.
Encoding MovVideoStream::chooseEncoding()
{
    const FourCC fourcc = m_track->sampleDescriptionFourCC();
    if (!(fourcc == FourCCs::mp4v()))
        return MovEncoding::find(fourcc, m_track->depth(), qint32(qMin<quint32>(m_track->firstSampleSize(), INT_MAX)),
                                 frameRate(), m_track->resolutionId(), m_allowUnsafe);
    const std::optional<quint8> objectType = m_track->esObjectType();
    if (!objectType) {
        qWarning() << "Media::MovEncoding: no profile for mp4v";
        return Encoding();
    }
    if (*objectType >= 0x20 && *objectType <= 0x23) {
        if (m_allowUnsafe)
            return Encodings::mpeg4();
        qWarning() << "Media::MovEncoding: won't do arbitrary mpeg4 part 2";
        return Encoding();
    }
    if (*objectType >= 0x60 && *objectType <= 0x64)
        return chooseMpeg2Encoding();
    qWarning() << "Media::MovEncoding: don't know profile" << *objectType;
    return Encoding();
}

// Whether the video is progressive is read from a picture, not from the track. The packet is not
// consumed, so the next getData() hands it out again.
Encoding MovVideoStream::chooseMpeg2Encoding()
{
    const Mem::Section packet = getData();
    if (isEmpty(packet))
        return Encoding();
    const Mpeg2::PictureInfo info(packet);
    if (!info.isValid())
        return Encoding();
    const qint32 dominance = info.progressive ? 1 : 3;
    const FrameSize size(m_track->width(), m_track->height());
    const Encoding candidates[] = {Encodings::xdcam_hd_ex_sp_420_cbr_1080i(), Encodings::xdcam_hd_ex_sp_420_cbr_1080p(),
                                   Encodings::xdcam_ex_hq_420_vbr_1080i(), Encodings::xdcam_ex_hq_420_vbr_1080p(),
                                   Encodings::xdcam_ex_hq_420_vbr_720p()};
    for (const Encoding &candidate : candidates) {
        if (candidate.frameSize() == size && candidate.dominance().second == dominance)
            return candidate;
    }
    qWarning() << "MovEncoding: no mpeg2 encoding known for" << size << dominance;
    return Encoding();
}

// Size and dominance the encoding already has win over the track's, with a warning where they
// differ. The physical dominance is taken only together with the track's dominance.
void MovVideoStream::completeEncoding()
{
    const FrameSize trackSize(m_track->width(), m_track->height());
    if (!m_encoding.isComplete())
        m_encoding.setGeometry(FrameGeometry::fromSize(trackSize.width(), trackSize.height()), false);
    else if (m_encoding.frameSize() != trackSize)
        qWarning() << "Media::MovVideoStream: encoding size" << m_encoding.frameSize()
                   << "doesn't match size from track" << trackSize;
    const QPair<bool, qint32> own = m_encoding.dominance();
    const std::optional<qint32> fromTrack = m_track->dominance();
    if (own.first && fromTrack && own.second != *fromTrack) {
        qWarning() << "Media::MovVideoStream: encoding dominance" << own.second << "doesn't match dominance from track"
                   << *fromTrack;
    } else if (!own.first && fromTrack) {
        m_encoding.setDominance(*fromTrack, false);
        if (const std::optional<qint32> physical = m_track->physicalDominance())
            m_encoding.setPhysicalDominance(*physical, false);
    }
    if (m_bitDepth != 8)
        m_encoding.setBitDepth(m_bitDepth);
    if (const std::optional<qint32> orientation = m_track->getOrientation())
        m_encoding.setOrientation(*orientation);
}

// Other families keep the constructor's NullPacketTransformer and succeed. H.264 and HEVC cannot
// do without their configuration data: if it is missing or does not parse, initialize() fails.
bool MovVideoStream::installTransformer()
{
    std::unique_ptr<MovAtomToByteStream> transformer;
    if (m_encoding.family() == H264Family) {
        if (m_track->extensionData().isEmpty()) {
            qWarning() << "MovVideoStream: h264/avc with no avcC data";
            return false;
        }
        transformer = std::make_unique<MovAvcToH264ByteStream>();
    } else if (m_encoding.family() == HevcFamily) {
        if (m_track->extensionData().isEmpty()) {
            qWarning() << "MovVideoStream: hevc/h265 with no hvcC data";
            return false;
        }
        transformer = std::make_unique<MovHevcToH265ByteStream>();
    } else {
        return true;
    }
    if (!transformer->parseConfig(m_track->extensionData()))
        return false;
    // A value above 0 switches the group searches to HEVC. The limit of 4 keeps the length and two
    // header bytes within the 6 byte buffer of pictureUnitType(). This must precede the move
    // below, which empties the pointer.
    if (m_encoding.family() == HevcFamily && transformer->nalLengthSize() >= 1 && transformer->nalLengthSize() <= 4)
        m_hevcLengthSize = transformer->nalLengthSize();
    m_transformer = std::move(transformer);
    return true;
}

// Exact timing goes first: a scale of 30000 and a duration of 1001 give 30000/1001. Otherwise the
// track's measured rate is tried against the bands, then against the nearest whole number, and
// last becomes a decimal fraction.
FrameRate MovVideoStream::frameRate() const
{
    const double duration = m_track->frameDuration();
    const quint32 scale = m_track->mediaTimeScale();
    if (isWhole(duration) && scale > 0) {
        const FrameRate rate = correctedRate(scale, qint64(duration));
        if (!rate.isNull())
            return rate;
    }
    const double fps = m_track->frameRate();
    // The bands come before the rounding: 29.985 is within 0.02 of 30, but belongs to 30000/1001.
    for (const RateBand &band : rateBands) {
        if (fps > band.above && fps < band.below)
            return FrameRate(band.numerator, band.denominator, false);
    }
    if (!std::isfinite(fps) || fps <= 0 || fps > std::numeric_limits<qint32>::max())
        return FrameRate();
    const double nearest = std::round(fps);
    if (std::fabs(fps - nearest) < 0.02)
        return FrameRate(int(nearest), 1, false);
    const qint64 k = rateScale(fps);
    return correctedRate(qint64(double(k) * fps), k);
}

// Leaves out the bands and the rounding of frameRate(), so small deviations survive: without a
// whole duration, a measured 25.015625 is 25 there and 5003/200 here.
FrameRate MovVideoStream::timingFrameRate() const
{
    const double duration = m_track->frameDuration();
    const quint32 scale = m_track->mediaTimeScale();
    if (isWhole(duration))
        return correctedRate(scale, qint64(duration));
    const double fps = m_track->frameRate();
    if (!std::isfinite(fps) || fps <= 0 || fps > std::numeric_limits<qint32>::max())
        return FrameRate();
    const qint64 k = rateScale(fps);
    return correctedRate(qint64(double(k) * fps), k);
}

bool MovVideoStream::hasVariableDurations() const
{
    return m_track->hasVariableDurations();
}

// With constant durations, time counts in units of one second divided by the rate's numerator: at
// 30000/1001, frame 10 is at 10010. timeToFrame() makes the same distinction, so the two must
// change together.
qint64 MovVideoStream::frameToTime(int frame) const
{
    if (hasVariableDurations())
        return m_track->timeOfFrame(frame);
    return qint64(frame) * frameRate().denominator();
}

// A time inside a frame gives that frame: at 30000/1001, both 10010 and 11010 give 10. 0xFFFFFFFF
// stands for a time at which the track finds no frame.
qint64 MovVideoStream::timeToFrame(qint64 time) const
{
    if (hasVariableDurations()) {
        const std::optional<qint64> frame = m_track->frameAtTime(time);
        return frame ? *frame : qint64(0xFFFFFFFF);
    }
    const qint64 denominator = frameRate().denominator();
    return denominator > 0 ? time / denominator : 0;
}

// Frames kept before the start have negative numbers: with 3 of them this is -3, the lowest
// position for seek() and for the group searches.
qint64 MovVideoStream::firstPosition() const
{
    return -qMin<qint64>(m_track->framesBeforeStart(), std::numeric_limits<int>::max());
}

std::optional<int> MovVideoStream::keyFrameAtOrBefore(qint64 frame, int lowest) const
{
    const std::optional<qint64> key = m_track->keyFrameAtOrBefore(frame, lowest);
    return key ? std::optional<int>(int(*key)) : std::nullopt;
}

std::optional<int> MovVideoStream::gopStartToDecode(int frame, bool fallback) const
{
    if (!m_track->hasSyncTable() && fallback)
        return int(qMax<qint64>(0, qint64(frame) - FallbackGopFrames));
    // The pictures a cut kept before its first frame are where the first
    // frames are decoded from. The key frames come from the sync tables, so
    // a group of any length costs a search, not a walk over its frames.
    const int lowest = int(firstPosition());
    if (m_hevcLengthSize > 0)
        return hevcStartToDecode(frame, lowest);
    // The nearest key frame shown at or before the frame: the leading
    // pictures of an open group refer to the group before and are dropped
    // by the decoder, the pictures from the key frame on are exact.
    int partial = 0;
    for (std::optional<int> f = keyFrameAtOrBefore(frame, lowest); f;
         f = keyFrameAtOrBefore(qint64(*f) - 1, lowest)) {
        // A full key frame serves only when it is shown at or before the frame: one at 12 with a
        // delta of 2 is shown as 14, so frame 13 needs an earlier one. Failing that, the second
        // partial key frame met on the way back is taken.
        const int type = m_track->frameSyncType(*f);
        if (type == 2 && qint64(*f) + leadingPictures(*f) <= frame)
            return f;
        if (type == 1 && ++partial == 2)
            return f;
    }
    qWarning() << "MovContainer: didn't find a sync sample before" << frame;
    return std::nullopt;
}

std::optional<int> MovVideoStream::hevcStartToDecode(int frame, int lowest) const
{
    // The nearest random-access picture from which the frame is decoded: the
    // frame is not one of the leading pictures the decoder skips there.
    for (std::optional<int> f = keyFrameAtOrBefore(frame, lowest); f;
         f = keyFrameAtOrBefore(qint64(*f) - 1, lowest)) {
        // A partial key frame is a start only where its picture is one.
        if (m_track->frameSyncType(*f) == 1) {
            // The sync table does not tell the kind of picture, so the file is read; a picture
            // whose type cannot be read is passed over.
            const std::optional<int> unit = pictureUnitType(*f);
            if (!unit || *unit < HevcUnits::BrokenLinkWithLeading || *unit > HevcUnits::CleanRandomAccess)
                continue;
        }
        // With 3 skipped leading pictures, a start at 48 serves frames from 51 on; frame 50 needs
        // an earlier one.
        if (qint64(*f) + skippedLeadingPictures(*f) <= frame)
            return f;
    }
    qWarning() << "MovContainer: didn't find a random-access picture before" << frame;
    return std::nullopt;
}

// Mirrors the test the searches apply to full key frames: a start at 12 with 2 leading pictures
// gives 14, the first frame that start can serve.
int MovVideoStream::firstDecodedFrame(int groupStart) const
{
    const qint64 skipped = m_hevcLengthSize > 0 ? skippedLeadingPictures(groupStart) : leadingPictures(groupStart);
    return int(qMin<qint64>(qint64(groupStart) + skipped, std::numeric_limits<int>::max()));
}

// A negative delta counts as no leading pictures, and the upper bound limits how far a damaged
// table can shift the result.
qint64 MovVideoStream::leadingPictures(int frame) const
{
    if (!m_track->hasCompositionOffsets())
        return 0;
    return qBound<qint64>(0, m_track->displayDelta(frame), MaxReorderedFrames);
}

// A frame not shown later than its own number has no leading pictures and returns before the file
// is touched. Other results are cached, including the 0 for a picture whose type could not be
// read, since each costs several small reads.
int MovVideoStream::skippedLeadingPictures(int frame) const
{
    if (m_hevcLengthSize == 0 || !m_track->hasCompositionOffsets())
        return 0;
    const qint64 shown = qint64(frame) + m_track->displayDelta(frame);
    if (shown <= frame)
        return 0;
    const auto cached = m_skippedLeading.constFind(frame);
    if (cached != m_skippedLeading.constEnd())
        return cached.value();
    int skipped = 0;
    const std::optional<int> own = pictureUnitType(frame);
    // Skipped leading pictures belong to clean random-access pictures and
    // broken links with leading pictures alone; they follow their picture in
    // decode order before any picture shown after it.
    if (own && (*own == HevcUnits::BrokenLinkWithLeading || *own == HevcUnits::CleanRandomAccess)) {
        // A picture at 48 with a delta of 3 is shown as 51, so frames 49 to 51 at most are
        // examined, and the first one shown at or after 51 ends the walk.
        const qint64 end = std::min<qint64>({frameCount(), shown + 1, qint64(frame) + 1 + MaxReorderedFrames});
        for (qint64 f = qint64(frame) + 1; f < end; ++f) {
            if (f + m_track->displayDelta(f) >= shown)
                break;
            const std::optional<int> unit = pictureUnitType(int(f));
            if (unit && (*unit == HevcUnits::SkippedLeadingNoReference || *unit == HevcUnits::SkippedLeadingReference))
                ++skipped;
        }
    }
    m_skippedLeading.insert(frame, skipped);
    return skipped;
}

// Steps over the length-prefixed units of a sample, reading only each one's length and header, up
// to the first picture unit. This moves the device's position, which need not be restored because
// readSection() seeks before it reads.
std::optional<int> MovVideoStream::pictureUnitType(int frame) const
{
    const ByteRange range = m_track->rangeOfFrame(frame);
    if (range.isNull() || !m_device || m_hevcLengthSize <= 0)
        return std::nullopt;
    const int header = m_hevcLengthSize + 2;
    qint64 at = range.offset();
    const qint64 end = range.end();
    for (int unit = 0; unit < MaxUnitsBeforePicture && end - at >= header; ++unit) {
        char bytes[6];
        if (!m_device->seek(at) || m_device->read(bytes, header) != header)
            return std::nullopt;
        // The length is big-endian and leaves out its own bytes: 00 00 00 17 is 23, so the next
        // unit starts 27 bytes further on.
        quint64 length = 0;
        for (int i = 0; i < m_hevcLengthSize; ++i)
            length = (length << 8) | uchar(bytes[i]);
        const int type = HevcUnits::unitType(uchar(bytes[m_hevcLengthSize]));
        if (type < HevcUnits::FirstNonPicture)
            return type;
        // Without this test a damaged length would lead the walk out of the sample. A picture unit
        // has already returned above, whatever its length says.
        if (length > quint64(end - at - m_hevcLengthSize))
            return std::nullopt;
        at += m_hevcLengthSize + qint64(length);
    }
    return std::nullopt;
}

// Without a sync table every frame counts as a start. With one, partial key frames count too, and
// if none follows the result is the frame count, or the frame itself if that is larger.
int MovVideoStream::gopStartAtOrAfter(int frame) const
{
    if (!m_track->hasSyncTable())
        return frame;
    // Default x264 and x265 groups are 250 frames long: the next group
    // start may lie anywhere up to the end, and a frame that is none must
    // never be taken for one.
    const int count = frameCount();
    for (int f = qMax(0, frame); f < count; ++f) {
        if (m_track->frameSyncType(f) != 0)
            return f;
    }
    return qMax(frame, count);
}

// The count of 0 for a null range makes getData() stop there.
ByteRange MovVideoStream::sampleRange(qint64 &count)
{
    const ByteRange range = m_track->rangeOfFrame(position());
    count = range.isNull() ? 0 : 1;
    return range;
}

qint64 MovVideoStream::sampleCount() const
{
    return m_track->frameCount();
}

std::unique_ptr<AbstractPacket> MovVideoStream::transformPacket(std::unique_ptr<AbstractPacket> packet)
{
    // The index may be negative, for frames kept before the start; only its upper end needs the
    // clamp to int.
    return m_transformer->transform(int(qMin<qint64>(position(), std::numeric_limits<int>::max())), std::move(packet));
}

} // namespace Media
