#pragma once

#include "media/reader/mxf/indextablesegment.h"
#include "media/reader/mxf/partitionpack.h"

#include <QList>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

namespace Mxf {

class File;
class Partition;

//! Every partition of an MXF file, found from the footer backwards through
//! the packs' previous-partition offsets (the footer named by the header or
//! by the random index pack), or forwards from the header when no footer is
//! known. It gathers the partitions that carry essence with the file offset
//! where their essence starts, and the index table segments of all
//! partitions as one run in edit-unit order.
//!
//! Partition offsets in packs count from the header partition's first
//! byte; a run-in before it is added back.
class Partitions
{
public:
    Partitions(File *file, int mode);
    virtual ~Partitions();
    Partitions(const Partitions &) = delete;
    Partitions &operator=(const Partitions &) = delete;

    void setBuildIndex(bool build) { m_buildIndex = build; }
    void setForwardOnly(bool forward) { m_forwardOnly = forward; }
    //! Reads the header partition alone.
    void setHeaderOnly(bool headerOnly) { m_headerOnly = headerOnly; }
    bool read();

    QList<Partition *> partitions() const;
    //! The first partition when it is a header partition, else null.
    Partition *header() const;
    //! The last partition when it is a footer partition, else null.
    Partition *footer() const;

    int essencePartitionCount() const { return m_essenceOffsets.size(); }
    qint64 essenceOffset(int i) const { return m_essenceOffsets.value(i); }
    quint64 bodyOffset(int i) const { return m_essencePacks.value(i).bodyOffset; }
    //! The last essence partition after the first whose body offset is at
    //! or before the stream offset, else the first (0).
    int essencePartitionHolding(quint64 streamOffset) const;
    //! The clip-wrapped essence's length (0 until found).
    qint64 essenceLength() const { return m_essenceLength; }
    QList<IndexTableSegment> indexSegments() const { return m_indexSegments; }
    qint64 totalIndexDuration() const { return m_totalIndexDuration; }
    //! The key offset of the last index segment of the i-th partition that
    //! has index bytes; 0 with a warning when there is none.
    qint64 indexOffset(int i) const;
    //! Adds bytes to the first essence offset.
    void addEssenceOffset(qint64 delta);

private:
    qint64 randomIndexPackFooter();
    void walkBackward(qint64 offset);
    void walkForward(qint64 offset);
    std::unique_ptr<Partition> loadPartition(qint64 offset);
    void recordEssence(const Partition &partition, bool atFront);
    void appendSegments(const QList<IndexTableSegment> &segments);
    void addSegmentsAtFront(const QList<IndexTableSegment> &segments);
    qint64 nextPartitionAfter(const Partition &partition);

    File *m_file;
    int m_mode;
    // Where the header partition starts (after any run-in).
    qint64 m_base = 0;
    std::vector<std::unique_ptr<Partition>> m_partitions;
    QList<PartitionPack> m_essencePacks;
    QList<qint64> m_essenceOffsets;
    QList<IndexTableSegment> m_indexSegments;
    qint64 m_totalIndexDuration = 0;
    qint64 m_essenceLength = 0;
    bool m_buildIndex = true;
    bool m_forwardOnly = false;
    bool m_headerOnly = false;
    // Whether the body offsets after the first never fall, so that a
    // search can halve them (asked once per packet read).
    mutable std::optional<bool> m_bodyOffsetsRise;
    // Where they do not: the body offsets after the first in rising order,
    // and for each the last partition (in file order) of it or a lower one.
    mutable std::vector<quint64> m_risingBodyOffsets;
    mutable std::vector<int> m_lastPartitionAtOrBelow;
};

} // namespace Mxf
