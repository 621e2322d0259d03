/*
 * Reads the picture format of a video track and answers questions about its shape, timing and key
 * frames. readSampleDescription() must run first: it stores size, depth and colours, then
 * readExtensions() adds codec data, pixel aspect and field order, which displayAspectRatio() and
 * others combine later. The timing methods take one of two paths: with equal durations they
 * calculate from a single duration, with uneven ones they look times up in the sample table.
 * Frames count from the start of the edited track and samples from the start of the table, so
 * methods given a frame convert it before asking the table.
 */
#include "media/reader/mov/videotrack.h"

#include "media/reader/mov/parser.h"
#include "media/reader/mov/sampletable.h"
#include "util/rational.h"

#include <QDebug>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace Mov {

namespace {

// The most pictures a decoder holds back to reorder them (H.264 and HEVC).
constexpr qint64 ReorderWindow = 16;

constexpr qint32 One = 0x10000;   // 1.0 in 16.16 fixed point
constexpr qint32 MinusOne = -One; // -1.0

struct FieldRule
{
    qint8 ordering;
    qint32 dominance;
    qint32 physicalDominance;
};

// Two fields: the "fiel" ordering byte and the field order it stands for.
const FieldRule fieldRules[] = {{0, 1, 1}, {1, 3, 1}, {6, 4, 2}, {9, 3, 1}, {14, 4, 1}};

// The entries a, b, c and d are the part of the track matrix that turns the picture; code counts
// clockwise quarter turns.
struct OrientationRule
{
    qint32 a, b, c, d;
    qint32 code;
};

const OrientationRule orientationRules[] = {
    {One, 0, 0, One, 0},
    {0, One, MinusOne, 0, 1},
    {MinusOne, 0, 0, MinusOne, 2},
    {0, MinusOne, One, 0, 3},
};

// Matched exactly against the reduced pixel aspect, so h and v must be in lowest terms. Without
// the table, 720x480 at 10:11 would come out as 7200:5280 = 15:11 and not as 4:3.
struct AspectRule
{
    qint64 h, v;
    int numerator, denominator;
};

// Pixel aspects of the SD rasters that stand for a display ratio.
const AspectRule aspectRules[] = {{10, 11, 4, 3}, {59, 54, 4, 3},   {4, 3, 16, 9},
                                  {40, 33, 16, 9}, {118, 81, 16, 9}, {113, 118, 16, 9}};

} // namespace

// With uneven durations this is the mean: samples of 1000, 1000 and 1600 units give 1200. An empty
// table gives 0 instead of a division by zero.
double VideoTrack::defaultSampleDuration() const
{
    if (!hasVariableDurations())
        return Track::defaultSampleDuration();
    const qint64 samples = sampleTable().sampleCount();
    return samples > 0 ? double(sampleTable().totalDuration()) / double(samples) : 0.0;
}

// The mean times the count gives back the total of the sample table, in media time units, so
// samples outside the edit are counted too.
double VideoTrack::duration() const
{
    if (!hasVariableDurations())
        return Track::duration();
    return defaultSampleDuration() * double(sampleTable().sampleCount());
}

// Expects the reader just behind the 16-byte header and reads the fields in file order. Data that
// ends before size or depth are read fails; a missing colour table ID only leads to the default
// table.
bool VideoTrack::readSampleDescription(Binary::Reader &reader)
{
    const Binary::Result<quint16> version = reader.readUInt16();
    if (!version.ok)
        return false;
    if (version.value > 1)
        qWarning() << "Mov::VideoTrack: version not 0 or 1 but" << version.value;
    // Kept as a provisional ID; an "ARES" extension replaces it.
    m_resolutionId = qint16(version.value);
    reader.skipBytes(2 + 4 + 4 + 4);
    const Binary::Result<quint16> width = reader.readUInt16();
    const Binary::Result<quint16> height = reader.readUInt16();
    if (!width.ok || !height.ok)
        return false;
    m_width = qint16(width.value);
    m_height = qint16(height.value);
    reader.skipBytes(4 + 4 + 4 + 2 + 32);
    const Binary::Result<quint16> depth = reader.readUInt16();
    if (!depth.ok)
        return false;
    m_depth = qint16(depth.value);
    const Binary::Result<quint16> tableId = reader.readUInt16();
    // Grey depths are stored as 32 plus the bit count, so 40 % 32 = 8 is treated like 8 bit
    // colour, while 24 and 32 give 24 and 0 and have no table in the file.
    const int colours = m_depth % 32;
    if (tableId.ok && tableId.value == 0 && (colours == 1 || colours == 2 || colours == 4 || colours == 8))
        m_colorTable = Media::ColorTable::read(reader);
    else
        m_colorTable = Media::ColorTable::defaultFor(m_depth);
    // Must follow the colour table, since the extension atoms start where the reader stands after
    // it.
    readExtensions(reader.subReaderHere());
    return true;
}

// Unknown atoms are passed over, and one that is too short leaves the values read so far as they
// are. When a type occurs twice, the later usable atom wins.
void VideoTrack::readExtensions(Binary::Reader reader)
{
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        const AtomType &type = atom.type();
        Binary::Reader payload = parser.readerFor(atom);
        if (type == "avcC" || type == "hvcC") {
            m_extensionData = payload.readBytes(int(qMin<qint64>(payload.size(), std::numeric_limits<int>::max())));
        } else if (type == "esds") {
            setEsDescriptor(payload);
        } else if (type == "ARES") {
            if (!payload.skipBytes(8))
                continue;
            const Binary::Result<quint32> id = payload.readUInt32();
            if (!id.ok)
                continue;
            const qint32 aresId = qint32(id.value);
            // Versions 0 and 1 are ordinary values and no ID to compare with, so only a stored
            // value from 2 up can cause the warning.
            if (m_resolutionId >= 2 && m_resolutionId != aresId)
                qWarning().noquote() << "mismatch between resolution id specified on 'stsd' and 'ARES' atoms\n  stsd"
                                     << m_resolutionId << "\n  ARES:" << aresId;
            m_resolutionId = aresId;
        } else if (type == "pasp") {
            const Binary::Result<quint32> h = payload.readUInt32();
            const Binary::Result<quint32> v = payload.readUInt32();
            if (!h.ok || !v.ok)
                continue;
            if (v.value == 0) {
                qWarning() << "Mov::VideoTrack: pixel aspect" << h.value << ": 0 ignored";
                continue;
            }
            // Reducing lets 20:22 match the 10:11 entry of aspectRules. A zero h takes v as the
            // divisor and becomes 0:1.
            const qint64 divisor = h.value == 0 ? v.value : Rational::gcd(h.value, v.value);
            m_pixelAspect = std::make_pair(qint64(h.value) / divisor, qint64(v.value) / divisor);
        } else if (type == "fiel") {
            const Binary::Result<quint8> count = payload.readUInt8();
            const Binary::Result<quint8> ordering = payload.readUInt8();
            if (count.ok && ordering.ok)
                setFieldInfo(qint8(count.value), qint8(ordering.value));
        }
    }
}

// A single field sets both values to 1. An unknown count or ordering only warns and keeps the
// previous values.
void VideoTrack::setFieldInfo(qint8 count, qint8 ordering)
{
    if (count == 1) {
        m_dominance = 1;
        m_physicalDominance = 1;
        return;
    }
    if (count != 2) {
        qWarning() << "Mov::VideoTrack: dominance not 1 or 2 but" << count;
        return;
    }
    for (const FieldRule &rule : fieldRules) {
        if (rule.ordering == ordering) {
            m_dominance = rule.dominance;
            m_physicalDominance = rule.physicalDominance;
            return;
        }
    }
    qWarning() << "Mov::VideoTrack: order not 0, 1, 6, 9 or 14 but" << ordering;
}

// Tries three sources in turn: the plain size when there is no pixel aspect, the fixed table, then
// the product of pixel aspect and size. For 16:15 pixels at 720x576 that is 11520:8640, reduced to
// 4:3.
Media::AspectRatio VideoTrack::displayAspectRatio() const
{
    if (!m_pixelAspect)
        return Media::AspectRatio::fromSize(m_width, m_height);
    const qint64 h = m_pixelAspect->first;
    const qint64 v = m_pixelAspect->second;
    for (const AspectRule &rule : aspectRules) {
        if (rule.h == h && rule.v == v)
            return Media::AspectRatio(rule.numerator, rule.denominator, Media::AspectRatio::DisplayAspectRatio);
    }
    // h and v come from 32-bit fields and the size from 16-bit ones, so the products stay far
    // inside 64 bits.
    const qint64 numerator = h * m_width;
    const qint64 denominator = v * m_height;
    if (denominator <= 0 || numerator < 0) {
        qWarning() << "Mov::VideoTrack: no display ratio for pixel aspect" << h << v << "of" << m_width << m_height;
        return Media::AspectRatio::fromSize(m_width, m_height);
    }
    if (numerator == 0)
        return Media::AspectRatio(0, 1, Media::AspectRatio::DisplayAspectRatio);
    const qint64 divisor = Rational::gcd(numerator, denominator);
    const qint64 n = numerator / divisor;
    const qint64 d = denominator / divisor;
    // The ratio takes int values, so a larger term would be cut off by the casts below.
    if (n > std::numeric_limits<qint32>::max() || d > std::numeric_limits<qint32>::max()) {
        qWarning() << "Mov::VideoTrack: display ratio" << n << d << "out of range";
        return Media::AspectRatio::fromSize(m_width, m_height);
    }
    return Media::AspectRatio(int(n), int(d), Media::AspectRatio::DisplayAspectRatio);
}

// Only an exact match counts: a mirrored, scaled or slanted matrix gives no value. The position
// entries are not looked at.
std::optional<qint32> VideoTrack::getOrientation() const
{
    const QByteArray &m = matrix();
    if (m.size() != 36) {
        qWarning() << "getOrientation: invalid matrix data size:" << m.size();
        return std::nullopt;
    }
    // The matrix is nine big-endian 32-bit numbers in rows of three; indexes 0, 1, 3 and 4 are its
    // upper left 2x2 part.
    const auto value = [&m](int index) { return qFromBigEndian<qint32>(m.constData() + 4 * index); };
    const qint32 a = value(0), b = value(1), c = value(3), d = value(4);
    for (const OrientationRule &rule : orientationRules) {
        if (rule.a == a && rule.b == b && rule.c == c && rule.d == d)
            return rule.code;
    }
    return std::nullopt;
}

// The mean rate over the whole table: 300 samples of 1001 units at a scale of 30000 last 10.01 s,
// which gives about 29.97. A zero scale or total gives 0.
double VideoTrack::frameRate() const
{
    const double seconds = mediaTimeScale() > 0 ? double(sampleTable().totalDuration()) / mediaTimeScale() : 0.0;
    return seconds > 0 ? double(sampleTable().sampleCount()) / seconds : 0.0;
}

// Passes scale and duration on as a fraction, so 30000/1001 stays exact. Values that do not fit an
// int give a default FrameRate.
Media::FrameRate VideoTrack::frameRateOfSample(qint64 sample) const
{
    const quint32 scale = mediaTimeScale();
    const quint32 duration = sampleTable().durationOf(sample);
    if (scale > quint32(std::numeric_limits<qint32>::max()) || duration > quint32(std::numeric_limits<qint32>::max()))
        return Media::FrameRate();
    return Media::FrameRate(int(scale), int(duration), false);
}

quint32 VideoTrack::firstSampleSize() const
{
    return sampleTable().firstSampleSize();
}

// Takes a time in media units from the edited start. With equal durations of 1001, time 2500 falls
// in frame 2. With uneven ones, if two samples lasting 2000 units precede the edit, time 500 is
// looked up at 2500 and the sample found is lowered by 2.
std::optional<qint64> VideoTrack::frameAtTime(qint64 time) const
{
    if (!hasVariableDurations()) {
        const quint32 duration = sampleTable().durationOf(0);
        return duration > 0 ? std::optional<qint64>(time / duration) : std::nullopt;
    }
    // Frame 0 is the first sample after those the edit leaves out.
    const qint64 before = framesBeforeStart();
    qint64 at = 0;
    if (time < 0 || __builtin_add_overflow(time, sampleTable().timeOf(before), &at))
        return std::nullopt;
    const std::optional<qint64> sample = sampleTable().sampleAtTime(at);
    return sample ? std::optional<qint64>(*sample - before) : std::nullopt;
}

// With uneven durations the time of the first shown sample is subtracted, so frame 0 is at 0 and
// frames before the start get negative times.
qint64 VideoTrack::timeOfFrame(qint64 frame) const
{
    if (hasVariableDurations()) {
        const qint64 before = framesBeforeStart();
        return sampleTable().timeOf(frame + before) - sampleTable().timeOf(before);
    }
    qint64 time = 0;
    // A product too large for 64 bits is reported as the largest time instead of wrapping round.
    if (__builtin_mul_overflow(qint64(sampleTable().durationOf(0)), frame, &time))
        return std::numeric_limits<qint64>::max();
    return time;
}

// Tells how many places later (positive) or earlier (negative) a picture is shown than it is
// decoded. Samples presented at 0, 3, 1, 2 in decoding order give 0, 2, -1, -1. A frame without a
// sample is answered for sample 0.
qint64 VideoTrack::displayDelta(qint64 frame) const
{
    if (!sampleTable().hasCompositionOffsets()) {
        qWarning() << "Mov::VideoTrack::displayDelta: not available";
        return 0;
    }
    const qint64 sample = sampleOfFrame(frame).value_or(0);
    if (hasVariableDurations()) {
        // Uneven durations are no one duration apart, and an encoder's
        // reorder delay set at one rate is no whole number of frames at
        // another: the picture's place is counted among its neighbours, the
        // later-decoded ones shown before it less the earlier ones shown after.
        const SampleTable &table = sampleTable();
        const qint64 shown = table.presentationTimeOf(sample);
        // Stops at the shorter of the two counts, so that no sample without a time is compared.
        const qint64 end = qMin(qMin(table.sampleCount(), table.timedSampleCount()), sample + 1 + ReorderWindow);
        qint64 delta = 0;
        for (qint64 s = qMax<qint64>(0, sample - ReorderWindow); s < sample; ++s)
            delta -= table.presentationTimeOf(s) > shown ? 1 : 0;
        for (qint64 s = sample + 1; s < end; ++s)
            delta += table.presentationTimeOf(s) < shown ? 1 : 0;
        return delta;
    }
    const qint64 duration = qint64(frameDuration());
    if (duration < 1) {
        qWarning() << "Mov::VideoTrack::displayDelta: frame duration" << frameDuration() << "too short";
        return 0;
    }
    // Subtracting the earliest presentation removes the common reorder delay: with a duration of
    // 1000, an offset of 3000 and an earliest time of 1000, the result is 2.
    return (qint64(sampleTable().compositionOffsetOf(sample)) - sampleTable().earliestPresentation()) / duration;
}

// Returns 2 for a sync sample, 1 for a partial one and 0 for others. Without a sync table it is 2,
// as the format then counts each sample as sync.
int VideoTrack::frameSyncType(qint64 frame) const
{
    if (!sampleTable().hasSyncTable()) {
        qWarning() << "Mov::VideoTrack::frameSyncType: no sync info available";
        return 2;
    }
    const qint64 sample = sampleOfFrame(frame).value_or(0);
    if (sampleTable().isSync(sample))
        return 2;
    return sampleTable().isPartialSync(sample) ? 1 : 0;
}

// Finds the last frame from lowest to frame that shows a key sample. Suppose frames 0 to 3 show
// samples 0, 2, 4, 6 and the keys are 0 and 3. From frame 3 the key is 3, which no frame shows;
// the search stops at frame 1 (sample 2), and the next round finds key 0 at frame 0.
std::optional<qint64> VideoTrack::keyFrameAtOrBefore(qint64 frame, qint64 lowest) const
{
    if (frame < lowest)
        return std::nullopt;
    std::optional<qint64> sample = sampleOfFrame(frame);
    // Frames map to samples in order; one past the samples lies after them all.
    const auto sampleAfter = [this](qint64 f, qint64 key) {
        const std::optional<qint64> s = sampleOfFrame(f);
        return !s || *s > key;
    };
    while (sample) {
        const std::optional<qint64> key = sampleTable().keySampleAtOrBefore(*sample);
        // Also sets up the search below: the sample of lowest is not after the key, and low keeps
        // that property throughout.
        if (!key || sampleAfter(lowest, *key))
            return std::nullopt;
        // The last frame whose sample is not after the key frame's.
        qint64 low = lowest;
        qint64 high = frame;
        while (low < high) {
            // Rounds up, so that low = middle always moves forward; rounding down would loop
            // forever once high is low + 1.
            const qint64 middle = low + (high - low + 1) / 2;
            if (sampleAfter(middle, *key))
                high = middle - 1;
            else
                low = middle;
        }
        // This sample is at or before the key. If it is before, the next round starts from a
        // smaller sample, so the outer loop ends.
        sample = sampleOfFrame(low);
        if (sample && *sample == *key)
            return low;
        // No frame shows the key frame's sample: the key frames before the
        // sample of this frame are the candidates.
        frame = low;
    }
    return std::nullopt;
}

// Lets a caller check first, as displayDelta() warns and returns 0 without offsets.
bool VideoTrack::hasCompositionOffsets() const
{
    return sampleTable().hasCompositionOffsets();
}

// When this is false, frameSyncType() cannot tell frames apart.
bool VideoTrack::hasSyncTable() const
{
    return sampleTable().hasSyncTable();
}

} // namespace Mov
