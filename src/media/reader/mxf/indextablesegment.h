#pragma once

#include "media/reader/mxf/deltaentry.h"
#include "media/reader/mxf/indexentry.h"
#include "media/reader/mxf/localset.h"

#include <QList>

namespace Mxf {

//! One index table segment (SMPTE 377M): the edit units it covers, their
//! constant size or their entries, and the components' deltas.
class IndexTableSegment
{
public:
    explicit IndexTableSegment(const LocalSet &set);
    virtual ~IndexTableSegment();

    qint32 editRateNumerator() const { return m_editRateNumerator; }
    qint32 editRateDenominator() const { return m_editRateDenominator; }
    qint64 startPosition() const { return m_startPosition; }
    qint64 duration() const { return m_duration; }
    //! 0 for variable-size edit units.
    quint32 editUnitByteCount() const { return m_editUnitByteCount; }
    quint32 indexSid() const { return m_indexSid; }
    quint32 bodySid() const { return m_bodySid; }
    QList<DeltaEntry> deltaEntries() const { return m_deltaEntries; }
    int entryCount() const { return m_indexEntries.size(); }
    //! 1 plus the largest slice of the delta entries, at least 1.
    int sliceCount() const { return m_sliceCount; }

    //! The entry of edit unit i of the segment, given the file's edit-unit
    //! total. Segments that index every field (two entries per edit unit)
    //! give entry 2i with halved offsets. An entry the segment does not hold
    //! is the empty entry.
    IndexEntry indexEntry(qint64 i, qint64 total) const;
    bool isDoubled(qint64 total) const;

private:
    LocalSet m_set;
    qint32 m_editRateNumerator = 0;
    qint32 m_editRateDenominator = 0;
    qint64 m_startPosition = 0;
    qint64 m_duration = 0;
    quint32 m_editUnitByteCount = 0;
    quint32 m_indexSid = 0;
    quint32 m_bodySid = 0;
    QList<DeltaEntry> m_deltaEntries;
    QList<IndexEntry> m_indexEntries;
    int m_sliceCount = 1;
};

} // namespace Mxf
