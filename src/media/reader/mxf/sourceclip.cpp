/*
 * Copies the items of a source clip set into plain fields and prints them for debugging. A missing
 * number reads as 0, so it can't be told from a stored 0.
 */
#include "media/reader/mxf/sourceclip.h"

#include "media/reader/mxf/localset.h"
#include "media/reader/mxf/localtags.h"

#include <QDebug>

namespace Mxf {

SourceClip::SourceClip(const LocalSet &set)
    : m_instanceUid(set.uuidValue(Tags::InstanceUid))
    , m_dataDefinition(set.keyValue(Tags::DataDefinition))
    , m_startPosition(set.value<qint64>(Tags::StartPosition).value_or(0))
    , m_duration(set.value<qint64>(Tags::Duration).value_or(0))
    , m_sourcePackageId(set.umidValue(Tags::SourcePackageId))
    , m_sourceTrackId(set.value<quint32>(Tags::SourceTrackId).value_or(0))
{
}

SourceClip::~SourceClip() = default;

QDebug operator<<(QDebug debug, const SourceClip &clip)
{
    QDebugStateSaver saver(debug);
    // The hex text is a temporary that lives until the end of this statement, so constData() stays
    // valid while it is printed. As a plain C string it is written without quotes.
    debug << "source clip:"
          << "instance uid" << clip.instanceUid() << "data def" << clip.dataDefinition() << "start position"
          << clip.startPosition() << "duration" << clip.duration() << "src package id"
          << clip.sourcePackageId().toHex().constData() << "src track id" << clip.sourceTrackId();
    return debug;
}

} // namespace Mxf
