#pragma once

#include "media/reader/mxf/indexentry.h"
#include "media/reader/mxf/indextablesegment.h"
#include "media/reader/mxf/key.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>
#include <optional>

namespace Mxf {

class EditUnitLayout;
class File;
class Partitions;

//! The edit-unit index of an MXF file, from its index table segments: the
//! number of edit units, where component c of edit unit n lies, which edit
//! units are key frames and how far each is displayed from where it is
//! stored. It walks the partitions itself, collecting the segments.
class Index
{
public:
    //! 0 frame-wrapped (one KLV packet per edit unit and component),
    //! 1 clip-wrapped (edit units are byte ranges of one essence value),
    //! 2 the camera-custom pattern.
    enum Mode { FrameWrapped = 0, ClipWrapped = 1, SonyCustom = 2 };

    Index(File *file, int mode);
    virtual ~Index();
    Index(const Index &) = delete;
    Index &operator=(const Index &) = delete;

    //! The duration the metadata gives, in edit units.
    void setExternalDuration(qint32 editUnits);
    //! Bytes before the first edit unit of a constant-size essence.
    void setExtraEssenceOffset(qint32 bytes);
    bool build();

    int frameCount() const { return m_frameCount; }
    int componentCount() const;
    std::optional<int> fixedFrameSize() const;
    qint32 editRateNumerator() const;
    qint32 editRateDenominator() const;
    Key getComponentKey(int component);
    QByteArray readPacket(int component, int editUnit);
    int displayOffset(int frame);
    bool isKeyFrame(int editUnit);
    //! Whether the index flags the edit unit as a random-access point:
    //! pictures that follow it in storage but are shown before it decode
    //! from it alone (a closed group); true for constant-size edit units.
    bool isRandomAccess(int editUnit);

    //! A stream offset and length: where (component, editUnit) lies,
    //! counted from the start of the essence; offset -1 when unknown,
    //! length -1 when the index does not tell.
    struct Location
    {
        qint64 offset = -1;
        qint64 size = -1;
    };
    Location locate(int component, int editUnit) const;
    //! -1 when the stream offset precedes every essence partition.
    qint64 fileOffset(qint64 streamOffset) const;

private:
    qint32 frameCountRule();
    //! Which segment holds the edit unit (-1 for none), and its number in the segment.
    int segmentOf(qint64 editUnit, qint64 *local) const;
    qint64 segmentLength(int i) const;
    void sumSegments();
    IndexEntry entry(int editUnit) const;
    qint64 componentDelta(const IndexEntry &entry, int component) const;
    qint64 variableOffset(int component, int editUnit) const;
    bool constantSize() const;

    File *m_file;
    std::unique_ptr<Partitions> m_partitions;
    int m_mode;
    bool m_hasExternalDuration = false;
    qint32 m_externalDuration = 0;
    bool m_hasExtraEssenceOffset = false;
    qint32 m_extraEssenceOffset = 0;
    qint32 m_frameCount = 0;
    std::unique_ptr<EditUnitLayout> m_layout;
    QList<IndexTableSegment> m_segments;
    // For each segment the edit units up to its end, and the bytes of the
    // constant-size segments before it (none once that sum overflowed): a
    // lookup per packet halves these instead of walking every segment.
    std::vector<qint64> m_segmentEnds;
    std::vector<std::optional<qint64>> m_bytesBefore;
};

} // namespace Mxf
