/*
 * Turns an edit unit number into a place in the file and reads the data there. build() must
 * succeed first: it collects the index segments, settles the frame count, sums the segments and
 * chooses the component layout, and the lookups rest on all of these. locate() then gives an
 * offset within the essence, by arithmetic for constant-size units and from index entries
 * otherwise. fileOffset() maps that offset through the partitions to a file position, from which
 * readPacket() takes a KLV packet or, for clip-wrapped essence, a plain byte range.
 */
#include "media/reader/mxf/index.h"

#include "media/reader/mxf/editunitlayout.h"
#include "media/reader/mxf/file.h"
#include "media/reader/mxf/indextablesegment.h"
#include "media/reader/mxf/partition.h"
#include "media/reader/mxf/partitions.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace Mxf {

namespace {

constexpr qint64 MaxFrames = std::numeric_limits<qint32>::max();

// Limits a count to 0 up to the largest qint32, so a negative duration becomes 0, which build()
// treats as failure.
qint32 toFrameCount(qint64 count)
{
    if (count > MaxFrames) {
        qWarning() << "Mxf::Index: frame count" << count << "cut to" << MaxFrames;
        return qint32(MaxFrames);
    }
    return qint32(qMax<qint64>(0, count));
}

} // namespace

Index::Index(File *file, int mode)
    : m_file(file)
    , m_mode(mode)
{
    const int walk = mode == ClipWrapped ? Partition::ClipWrapped
        : mode == SonyCustom              ? Partition::SonyCustom
                                          : Partition::FrameWrapped;
    m_partitions = std::make_unique<Partitions>(file, walk);
}

Index::~Index() = default;

// Takes effect only when called before build(). The flag keeps a given duration of 0 apart from
// none given.
void Index::setExternalDuration(qint32 editUnits)
{
    m_hasExternalDuration = true;
    m_externalDuration = editUnits;
}

void Index::setExtraEssenceOffset(qint32 bytes)
{
    m_hasExtraEssenceOffset = true;
    m_extraEssenceOffset = bytes;
}

bool Index::build()
{
    if (!m_partitions->read())
        return false;
    if (m_partitions->essencePartitionCount() == 0) {
        qWarning() << "Mxf::Index: failed to find any body partitions";
        return false;
    }
    m_segments = m_partitions->indexSegments();
    if (m_segments.isEmpty()) {
        qWarning() << "Mxf::Index: no index segments found";
        return false;
    }
    // Must come before sumSegments(), since a lone segment of duration 0 takes its length from
    // m_frameCount.
    m_frameCount = frameCountRule();
    if (m_frameCount == 0)
        return false;
    sumSegments();
    const IndexTableSegment &first = m_segments.first();
    // Added before the first component's key is read below, because that read already goes through
    // fileOffset().
    if (m_hasExtraEssenceOffset && first.editUnitByteCount() != 0)
        m_partitions->addEssenceOffset(m_extraEssenceOffset);
    // Delta entries place the elements of a content package within its edit
    // unit. A clip-wrapped container holds one element, the whole clip, whose
    // edit units are the byte ranges between index entries: its edit units
    // have that one component at their start, whatever entries the writer
    // listed (all at 0, or a system item's at 0 and the picture's 512 bytes
    // on as for a frame-wrapped package though no system item was written).
    if (first.deltaEntries().isEmpty() || m_mode == ClipWrapped)
        m_layout = std::make_unique<SingleComponentEditUnitLayout>();
    else
        m_layout = std::make_unique<IndexedEditUnitLayout>(first.deltaEntries());
    // getComponentKey() works here only because the frame count, the segment sums and a first
    // layout are in place: it calls locate(), which needs all three. The layout may then be
    // replaced by a finer one.
    if (first.editUnitByteCount() != 0 && m_mode != ClipWrapped && m_layout->componentCount() == 1
        && getComponentKey(0).isSystemItem()) {
        // One indexed component that is really a system item and the
        // elements after it: find them in the first edit unit.
        const qint64 start = fileOffset(0);
        m_layout = std::make_unique<ParsedEditUnitLayout>(m_file, start, start + first.editUnitByteCount());
    }
    return true;
}

// Takes the count from the best source at hand. When the external duration and the segments' total
// disagree, the smaller wins, so that no unit is promised that one of them lacks: 250 against 240
// gives 240. A total of 0 or less does not count as a disagreement.
qint32 Index::frameCountRule()
{
    const qint64 found = m_partitions->totalIndexDuration();
    if (m_hasExternalDuration) {
        if (found > 0 && found != m_externalDuration) {
            qWarning() << "Mxf::Index: external duration" << m_externalDuration << "doesn't match found durations"
                       << found;
            return toFrameCount(qMin<qint64>(m_externalDuration, found));
        }
        return toFrameCount(m_externalDuration);
    }
    if (found > 0)
        return toFrameCount(found);
    const quint32 byteCount = m_segments.first().editUnitByteCount();
    // The guess needs constant-size units and a single essence partition, as the bytes from its
    // start to the end of the file are simply divided. A file of 1000000 bytes with essence at
    // 10000 and units of 99000 bytes gives 10.
    if (byteCount != 0 && m_partitions->essencePartitionCount() == 1) {
        qWarning() << "Mxf::Index: guessing frame count from file size";
        return toFrameCount((m_file->size() - m_partitions->essenceOffset(0)) / qint64(byteCount));
    }
    qWarning() << "Mxf::Index: failed to find any frames";
    return 0;
}

bool Index::constantSize() const
{
    return !m_segments.isEmpty() && m_segments.first().editUnitByteCount() != 0;
}

int Index::componentCount() const
{
    return m_segments.isEmpty() || !m_layout ? 0 : m_layout->componentCount();
}

// With several components the edit unit's byte count is the size of them all together and not of
// one frame, so no size is given.
std::optional<int> Index::fixedFrameSize() const
{
    if (!constantSize() || componentCount() != 1)
        return std::nullopt;
    const quint32 size = m_segments.first().editUnitByteCount();
    return size <= quint32(std::numeric_limits<int>::max()) ? std::optional<int>(int(size)) : std::nullopt;
}

qint32 Index::editRateNumerator() const
{
    if (m_segments.isEmpty()) {
        qWarning() << "Mxf::Index: no segments";
        return 0;
    }
    return m_segments.first().editRateNumerator();
}

// A result of 0 means there are no segments, so check it before dividing by it.
qint32 Index::editRateDenominator() const
{
    if (m_segments.isEmpty()) {
        qWarning() << "Mxf::Index: no segments";
        return 0;
    }
    return m_segments.first().editRateDenominator();
}

// A lone segment with duration 0 is taken to cover the whole essence. In a list of several, a
// duration of 0 stays 0.
qint64 Index::segmentLength(int i) const
{
    const IndexTableSegment &segment = m_segments.at(i);
    if (i == 0 && m_segments.size() == 1 && segment.duration() == 0)
        return m_frameCount;
    return segment.duration();
}

// Builds the running totals that segmentOf() and locate() look up. Two segments of 100 and 50
// units, each unit 1000 bytes, give ends of 100 and 150 and bytes before of 0 and 100000.
void Index::sumSegments()
{
    m_segmentEnds.clear();
    m_bytesBefore.clear();
    m_segmentEnds.reserve(size_t(m_segments.size()));
    m_bytesBefore.reserve(size_t(m_segments.size()));
    qint64 end = 0;
    std::optional<qint64> bytes = 0;
    for (int i = 0; i < m_segments.size(); ++i) {
        // Stored before this segment's own bytes are added, so the value is where the segment
        // starts. Once the sum overflows, later segments store no value and locate() reports their
        // units as unknown.
        m_bytesBefore.push_back(bytes);
        const qint64 length = segmentLength(i);
        // A segment of no edit units (or fewer) holds none; an end beyond
        // any edit unit holds every one after it.
        if (length > 0 && __builtin_add_overflow(end, length, &end))
            end = std::numeric_limits<qint64>::max();
        m_segmentEnds.push_back(end);
        qint64 segmentBytes = 0;
        if (bytes
            && (__builtin_mul_overflow(qint64(m_segments.at(i).editUnitByteCount()), length, &segmentBytes)
                || __builtin_add_overflow(*bytes, segmentBytes, &*bytes)))
            bytes.reset();
    }
}

int Index::segmentOf(qint64 editUnit, qint64 *local) const
{
    // The first end greater than the unit marks its segment, as ends are exclusive. With ends 100
    // and 150, unit 100 is local unit 0 of the second segment. An empty segment repeats the end
    // before it and is passed over. The search relies on ends that never decrease.
    const auto holding = std::upper_bound(m_segmentEnds.cbegin(), m_segmentEnds.cend(), editUnit);
    if (holding == m_segmentEnds.cend())
        return -1;
    const int i = int(holding - m_segmentEnds.cbegin());
    *local = editUnit - (i == 0 ? 0 : m_segmentEnds.at(size_t(i - 1)));
    return i;
}

IndexEntry Index::entry(int editUnit) const
{
    if (editUnit < 0 || editUnit >= m_frameCount)
        return IndexEntry();
    qint64 local = 0;
    const int segment = segmentOf(editUnit, &local);
    return segment >= 0 ? m_segments.at(segment).indexEntry(local, m_frameCount) : IndexEntry();
}

// The entry tells where the component's slice starts and the layout how far into the slice the
// component lies: a slice at 5000 and an offset of 512 give 5512. An unknown component counts as
// 0, with a warning.
qint64 Index::componentDelta(const IndexEntry &entry, int component) const
{
    if (!m_layout || component < 0 || component >= m_layout->componentCount()) {
        qWarning() << "Mxf::Index: no delta for component" << component;
        return 0;
    }
    return qint64(entry.sliceOffset(m_layout->slice(component))) + m_layout->offset(component);
}

qint64 Index::variableOffset(int component, int editUnit) const
{
    const IndexEntry e = entry(editUnit);
    qint64 offset = 0;
    // The delta can be negative because element deltas are signed, so the sum is checked for
    // falling below 0 as well as for overflow.
    if (__builtin_add_overflow(e.streamOffset, componentDelta(e, component), &offset) || offset < 0)
        return -1;
    return offset;
}

Index::Location Index::locate(int component, int editUnit) const
{
    Location location;
    if (editUnit < 0 || editUnit >= m_frameCount || !m_layout)
        return location;
    if (constantSize()) {
        qint64 local = 0;
        const int segment = segmentOf(editUnit, &local);
        if (segment < 0 || !m_bytesBefore.at(size_t(segment)))
            return location;
        const IndexTableSegment *target = &m_segments.at(segment);
        // Bytes of the earlier segments, plus the whole units before this one, plus the
        // component's offset. With segments of 100 and 50 units at 1000 bytes a unit, unit 120 is
        // local unit 20 and starts at 100000 + 20000 = 120000.
        qint64 offset = *m_bytesBefore.at(size_t(segment));
        qint64 within = 0;
        if (__builtin_mul_overflow(qint64(target->editUnitByteCount()), local, &within)
            || __builtin_add_overflow(offset, within, &offset))
            return location;
        if (component >= 0 && component < m_layout->componentCount())
            offset += m_layout->offset(component);
        else
            qWarning() << "Mxf::Index: no delta for component" << component;
        location.offset = offset;
        // The size of the whole edit unit, even when it holds several components.
        location.size = target->editUnitByteCount();
        return location;
    }
    location.offset = variableOffset(component, editUnit);
    // A frame-wrapped packet carries its own length, so none is worked out. With several
    // components, the distance to the next unit would span the others too.
    if (m_mode == FrameWrapped || location.offset < 0 || m_layout->componentCount() != 1)
        return location;
    // A unit ends where the next one starts, and the last one at the end of the essence. An
    // unknown next offset is -1, so the check below rejects it together with entries that run
    // backwards.
    const qint64 next =
        editUnit + 1 < m_frameCount ? variableOffset(component, editUnit + 1) : m_partitions->essenceLength();
    if (next < location.offset) {
        qWarning() << "Mxf::Index: out of order entries" << component << editUnit << location.offset << next;
        return Location();
    }
    location.size = next - location.offset;
    return location;
}

qint64 Index::fileOffset(qint64 streamOffset) const
{
    const int count = m_partitions->essencePartitionCount();
    if (count == 0 || streamOffset < 0)
        return -1;
    const int chosen = m_partitions->essencePartitionHolding(quint64(streamOffset));
    const quint64 bodyOffset = m_partitions->bodyOffset(chosen);
    // A body offset above the signed range would turn negative in the cast below.
    if (bodyOffset > quint64(std::numeric_limits<qint64>::max()))
        return -1;
    // The distance into the partition's share of the essence is added to where that share starts
    // in the file. Stream offset 41000 in a partition with body offset 40000 and essence at 90000
    // lies at 91000.
    qint64 offset = 0;
    if (__builtin_add_overflow(m_partitions->essenceOffset(chosen), streamOffset - qint64(bodyOffset), &offset)
        || offset < 0)
        return -1;
    return offset;
}

QByteArray Index::readPacket(int component, int editUnit)
{
    if (editUnit < 0 || editUnit >= m_frameCount)
        return QByteArray();
    const Location location = locate(component, editUnit);
    const qint64 offset = location.offset < 0 ? -1 : fileOffset(location.offset);
    if (offset < 0)
        return QByteArray();
    // Outside clip wrapping the KLV packet itself tells how much to read, so location.size is not
    // needed. A clip-wrapped unit has no packet of its own and cannot be read without a positive
    // size.
    if (m_mode != ClipWrapped)
        return m_file->packetAtSkippingFill(offset).bytes();
    if (location.size <= 0)
        return QByteArray();
    return m_file->bytes(offset, location.size);
}

Key Index::getComponentKey(int component)
{
    if (m_mode == ClipWrapped) {
        qWarning() << "Mxf::Index::getComponentKey called for clip-wrapped";
        return Key();
    }
    // Edit unit 0 stands for all the others, on the premise that each component keeps its key
    // throughout.
    const Location location = locate(component, 0);
    const qint64 offset = location.offset < 0 ? -1 : fileOffset(location.offset);
    if (offset < 0)
        return Key();
    return m_file->packetAtSkippingFill(offset).key();
}

bool Index::isKeyFrame(int editUnit)
{
    // Forward or backward prediction: a P or B picture.
    constexpr quint8 Predicted = 0x30;
    if (constantSize())
        return true;
    // The key frame offset is 8 bits: in a group longer than 128 frames it
    // comes round, to 0 at pictures 256 frames after the key frame, which
    // refer to others and are no start.
    const IndexEntry e = entry(editUnit);
    return e.keyFrameOffset == 0 && (e.flags & Predicted) == 0;
}

bool Index::isRandomAccess(int editUnit)
{
    constexpr quint8 RandomAccess = 0x80;
    if (constantSize())
        return true;
    return (entry(editUnit).flags & RandomAccess) != 0;
}

// Searches the entries from 10 before the frame to 9 after it for the one whose temporal offset
// leads to this stored frame, and returns shown position minus stored position. For frame 0, an
// entry 2 with temporal offset -2 matches, and the result is 2: shown two frames later than
// stored. When nothing matches, the 0 returned looks the same as no reordering, apart from the
// warning.
int Index::displayOffset(int frame)
{
    if (constantSize())
        return 0;
    const qint64 from = qMax<qint64>(qint64(frame) - 10, 0);
    const qint64 to = qMin<qint64>(m_frameCount, qint64(frame) + 10);
    for (qint64 i = from; i < to; ++i) {
        if (i + entry(int(i)).temporalOffset == frame)
            return int(i - frame);
    }
    qWarning() << "Mxf::Index::displayOffset: did not find an offset to" << frame;
    return 0;
}

} // namespace Mxf
