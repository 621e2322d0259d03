/*
 * Finds a file's partitions and keeps them in file order, with the essence packs, essence offsets
 * and index segments gathered from them. read() picks a starting point and walks backward or
 * forward from it; both walks load one partition at a time and pass it to recordEssence() and a
 * segment method before moving on. The setters take effect only while read() runs, so they must be
 * called first. Lookups such as essencePartitionHolding() then work from the gathered lists,
 * through caches that recordEssence() drops.
 */
#include "media/reader/mxf/partitions.h"

#include "media/reader/mxf/file.h"
#include "media/reader/mxf/key.h"
#include "media/reader/mxf/klvpacket.h"
#include "media/reader/mxf/partition.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <limits>

namespace Mxf {

namespace {

// base + a partition offset from a pack, or -1 when the sum leaves the
// range of file offsets.
qint64 absolute(qint64 base, quint64 relative)
{
    // Compares against the room left above base, so the addition below cannot overflow; this needs
    // a base of zero or more.
    if (relative > quint64(std::numeric_limits<qint64>::max() - base))
        return -1;
    return base + qint64(relative);
}

// On overflow the result is the lowest qint64, which cannot equal a start position of zero or
// more, so addSegmentsAtFront() will not join such a segment to the run.
qint64 segmentEnd(const IndexTableSegment &segment)
{
    qint64 end = 0;
    if (__builtin_add_overflow(segment.startPosition(), segment.duration(), &end))
        return std::numeric_limits<qint64>::min();
    return end;
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace

// Only stores its arguments. The file is not owned and must outlive every later read through it.
Partitions::Partitions(File *file, int mode)
    : m_file(file)
    , m_mode(mode)
{
}

// Defined here because destroying the unique_ptrs needs the complete Partition type, which the
// header only declares.
Partitions::~Partitions() = default;

// The pointers stay owned by this object and must not be deleted or kept beyond its life.
QList<Partition *> Partitions::partitions() const
{
    QList<Partition *> list;
    for (const auto &partition : m_partitions)
        list << partition.get();
    return list;
}

Partition *Partitions::header() const
{
    return !m_partitions.empty() && m_partitions.front()->isHeader() ? m_partitions.front().get() : nullptr;
}

Partition *Partitions::footer() const
{
    return !m_partitions.empty() && m_partitions.back()->isFooter() ? m_partitions.back().get() : nullptr;
}

// After a walk, true means that a starting point was chosen, not that a partition was loaded from
// it.
bool Partitions::read()
{
    const KlvPacket first = m_file->firstPacket();
    const bool haveHeader = first.key().isHeaderPartition();
    // Must be set before any call to absolute(). Without a header, pack offsets count from the
    // start of the file.
    m_base = haveHeader ? first.keyOffset() : 0;
    if (m_headerOnly) {
        if (!haveHeader) {
            qWarning() << "Mxf::Index: failed to find header";
            return false;
        }
        std::unique_ptr<Partition> partition = loadPartition(m_base);
        if (!partition)
            return false;
        if (m_buildIndex)
            appendSegments(partition->indexTableSegments());
        recordEssence(*partition, false);
        m_partitions.push_back(std::move(partition));
        return true;
    }
    if (m_forwardOnly) {
        walkForward(m_base);
        return true;
    }

    quint64 footer = 0;
    if (haveHeader)
        footer = first.partitionPack().footerPartition;
    else
        qWarning() << "Mxf::Index: failed to find header";
    // 0 stands for the header itself; -1 for an offset no file can have.
    const qint64 target = footer != 0 ? absolute(m_base, footer) : randomIndexPackFooter();
    const KlvPacket packet = target >= 0 ? m_file->packetAtSkippingFill(target == 0 ? m_base : target) : KlvPacket();
    bool qualifies = false;
    bool forward = false;
    // A body partition will do as well as a footer, since the backward walk can start from either.
    if (target != 0) {
        qualifies = packet.key().isFooterPartition() || packet.key().isBodyPartition();
    } else {
        qualifies = packet.key().isHeaderPartition();
        // A header without a body SID is followed forwards to look for more partitions. One with a
        // body SID goes to walkBackward(), which stops at once when the header lies at m_base.
        forward = qualifies && packet.partitionPack().bodySid == 0;
    }
    if (!qualifies) {
        qWarning() << "Mxf::Index: failed to find any partition";
        return false;
    }
    if (forward)
        walkForward(packet.keyOffset());
    else
        walkBackward(packet.keyOffset());
    return true;
}

// Takes the last entry as the candidate and leaves it to read() to check the key found there. A
// missing pack, a wrong key, no entries or a zero offset all give 0, which sends read() to the
// header.
qint64 Partitions::randomIndexPackFooter()
{
    const KlvPacket packet = m_file->randomIndexPack();
    if (packet.isNull())
        return 0;
    if (packet.key() != Key::randomIndexPack()) {
        qWarning() << "Mxf::Index: unexpected key for random index pack";
        return 0;
    }
    const QList<RandomIndexEntry> entries = packet.randomIndexEntries();
    if (entries.isEmpty() || entries.last().byteOffset == 0)
        return 0;
    return absolute(m_base, entries.last().byteOffset);
}

std::unique_ptr<Partition> Partitions::loadPartition(qint64 offset)
{
    auto partition = std::make_unique<Partition>(m_file, offset, m_mode);
    // Has to come before load(), which does the reading.
    partition->setBuildIndex(m_buildIndex);
    if (!partition->load())
        return nullptr;
    return partition;
}

void Partitions::walkBackward(qint64 offset)
{
    // Found last to first; put in file order once, at the end.
    std::vector<std::unique_ptr<Partition>> found;
    // Guards against packs that point at each other. With m_base 0, a footer at 900 naming 500,
    // and that one naming 0, the walk visits 900, 500 and 0, then ends. A broken chain keeps what
    // was found so far.
    QSet<qint64> visited;
    forever {
        visited.insert(offset);
        std::unique_ptr<Partition> loaded = loadPartition(offset);
        if (!loaded)
            break;
        found.push_back(std::move(loaded));
        const Partition &partition = *found.back();
        if (m_buildIndex)
            addSegmentsAtFront(partition.indexTableSegments());
        recordEssence(partition, true);
        if (offset == m_base)
            break;
        const qint64 previous = absolute(m_base, partition.partitionPack().previousPartition);
        if (previous < 0)
            break;
        if (visited.contains(previous)) {
            QStringList offsets;
            for (const auto &seen : found)
                offsets << QString::number(seen->offset());
            qWarning() << "previous partition at already visited position";
            qWarning().noquote() << "being directed to" << previous
                                 << "already visited:" << ("(" + offsets.join(QStringLiteral(", ")) + ")");
            break;
        }
        offset = previous;
    }
    // header() and footer() look only at the two ends of the list, so they depend on this
    // reversal.
    m_partitions.insert(m_partitions.begin(), std::make_move_iterator(found.rbegin()),
                        std::make_move_iterator(found.rend()));
}

void Partitions::walkForward(qint64 offset)
{
    QSet<qint64> visited;
    forever {
        visited.insert(offset);
        std::unique_ptr<Partition> loaded = loadPartition(offset);
        if (!loaded)
            return;
        Partition &partition = *loaded;
        m_partitions.push_back(std::move(loaded));
        if (m_buildIndex)
            appendSegments(partition.indexTableSegments());
        recordEssence(partition, false);
        const qint64 next = nextPartitionAfter(partition);
        if (next < 0 || visited.contains(next))
            return;
        offset = next;
    }
}

qint64 Partitions::nextPartitionAfter(const Partition &partition)
{
    // A partition whose pack is followed by the next pack at once has no
    // last packet; its own pack is then the place to start from.
    const qint64 start = partition.lastPacketOffset() >= 0 ? partition.lastPacketOffset() : partition.offset();
    for (KlvPacket packet = m_file->packetAtSkippingFill(start); !packet.isNull(); packet = m_file->nextPacket()) {
        const Key &key = packet.key();
        // When the search starts at the partition's own pack, the offset test stops it from
        // finding itself again.
        if (packet.keyOffset() > partition.offset() && (key.isBodyPartition() || key.isFooterPartition()))
            return packet.keyOffset();
    }
    return -1;
}

void Partitions::recordEssence(const Partition &partition, bool atFront)
{
    const PartitionPack pack = partition.partitionPack();
    if (pack.bodySid == 0)
        return;
    if (!partition.essenceStart()) {
        qWarning() << "Mxf::Partitions: didn't find any essence"
                   << "in partition with a body sid";
        return;
    }
    // Must run before the pack is added below, because an empty list is what marks the first
    // partition recorded.
    if (const std::optional<qint64> length = partition.essenceLength()) {
        if (m_essencePacks.isEmpty())
            m_essenceLength = *length;
        else
            qWarning() << "Multiple body partitions with clip-wrapping -"
                       << "essence length will be wrong";
    }
    // The caches refer to packs by position, and a prepend shifts every position.
    m_bodyOffsetsRise.reset();
    m_risingBodyOffsets.clear();
    m_lastPartitionAtOrBelow.clear();
    if (atFront) {
        m_essencePacks.prepend(pack);
        m_essenceOffsets.prepend(*partition.essenceStart());
    } else {
        m_essencePacks.append(pack);
        m_essenceOffsets.append(*partition.essenceStart());
    }
}

void Partitions::appendSegments(const QList<IndexTableSegment> &segments)
{
    for (const IndexTableSegment &segment : segments) {
        m_indexSegments.append(segment);
        m_totalIndexDuration = saturatingAdd(m_totalIndexDuration, segment.duration());
    }
}

void Partitions::addSegmentsAtFront(const QList<IndexTableSegment> &segments)
{
    // A run that already begins at 0 has no room in front, so segments repeated in earlier
    // partitions are passed over.
    if (!m_indexSegments.isEmpty() && m_indexSegments.first().startPosition() == 0)
        return;
    // Goes from last to first so that each segment can meet the front of the run. If the run
    // starts at 250, a segment at 100 lasting 150 fits, and then one at 0 lasting 100 fits before
    // it.
    for (int i = segments.size() - 1; i >= 0; --i) {
        const IndexTableSegment &segment = segments.at(i);
        qDebug() << "Partitions::canAddSegmentAtFront " << segment.startPosition() << segment.duration()
                 << segmentEnd(segment);
        if (m_indexSegments.isEmpty() || segmentEnd(segment) == m_indexSegments.first().startPosition()) {
            m_indexSegments.prepend(segment);
            m_totalIndexDuration = saturatingAdd(m_totalIndexDuration, segment.duration());
        } else {
            qWarning() << "Mxf::Partitions: unexpected repeat or overlapping index segment";
        }
    }
}

int Partitions::essencePartitionHolding(quint64 streamOffset) const
{
    const int count = m_essencePacks.size();
    // Index 0 is left out of the check, as it is the answer when no later partition matches.
    if (!m_bodyOffsetsRise) {
        bool rise = true;
        for (int i = 2; i < count && rise; ++i)
            rise = m_essencePacks.at(i - 1).bodyOffset <= m_essencePacks.at(i).bodyOffset;
        m_bodyOffsetsRise = rise;
    }
    if (!*m_bodyOffsetsRise) {
        // Built on the first lookup after a change. With body offsets 100, 300 and 200 at indexes
        // 1 to 3, the sorted offsets are 100, 200, 300 and the running maximum of indexes is 1, 3,
        // 3. Stream offset 250 then gives 3, 150 gives 1 and 50 gives 0.
        if (int(m_risingBodyOffsets.size()) != count - 1) {
            std::vector<int> order;
            order.reserve(size_t(qMax(0, count - 1)));
            for (int i = 1; i < count; ++i)
                order.push_back(i);
            // A stable sort keeps equal body offsets in file order.
            std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
                return m_essencePacks.at(a).bodyOffset < m_essencePacks.at(b).bodyOffset;
            });
            m_risingBodyOffsets.clear();
            m_lastPartitionAtOrBelow.clear();
            int last = 0;
            for (const int i : order) {
                last = qMax(last, i);
                m_risingBodyOffsets.push_back(m_essencePacks.at(i).bodyOffset);
                m_lastPartitionAtOrBelow.push_back(last);
            }
        }
        const auto above =
            std::upper_bound(m_risingBodyOffsets.cbegin(), m_risingBodyOffsets.cend(), streamOffset);
        return above == m_risingBodyOffsets.cbegin()
                   ? 0
                   : m_lastPartitionAtOrBelow.at(size_t(above - m_risingBodyOffsets.cbegin()) - 1);
    }
    // With an empty list, stepping past the first pack below would be invalid.
    if (count < 2)
        return 0;
    // Finds the first pack beyond the stream offset and steps back one. For body offsets 0, 100,
    // 200, offset 100 gives 1 and 50 gives 0; among equal offsets the later partition wins.
    const auto after = std::upper_bound(m_essencePacks.cbegin() + 1, m_essencePacks.cend(), streamOffset,
                                        [](quint64 offset, const PartitionPack &pack) { return offset < pack.bodyOffset; });
    return int(after - m_essencePacks.cbegin()) - 1;
}

qint64 Partitions::indexOffset(int i) const
{
    int n = 0;
    for (const auto &partition : m_partitions) {
        // Partitions without index bytes do not use up a number, so i is not a position in
        // partitions().
        if (partition->partitionPack().indexByteCount == 0)
            continue;
        if (n == i)
            return partition->lastIndexSegmentOffset();
        ++n;
    }
    qWarning() << "Mxf::Partitions::indexOffset failed to find index offset, index:" << i;
    return 0;
}

void Partitions::addEssenceOffset(qint64 delta)
{
    if (m_essenceOffsets.size() != 1)
        qWarning() << "Mxf::Partitions: extra essence offset with multiple partitions";
    // Only the first entry moves, even when the warning above was given; an empty list is left as
    // it is.
    if (!m_essenceOffsets.isEmpty())
        m_essenceOffsets[0] = saturatingAdd(m_essenceOffsets.at(0), delta);
}

} // namespace Mxf
