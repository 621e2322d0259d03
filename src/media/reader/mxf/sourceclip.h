#pragma once

#include "media/reader/mxf/key.h"

#include <QByteArray>
#include <QUuid>

class QDebug;

namespace Mxf {

class LocalSet;

//! A source clip set: which source package (and track) a stretch of a track
//! comes from, and where in it the stretch starts.
class SourceClip
{
public:
    explicit SourceClip(const LocalSet &set);
    virtual ~SourceClip();

    QUuid instanceUid() const { return m_instanceUid; }
    Key dataDefinition() const { return m_dataDefinition; }
    qint64 startPosition() const { return m_startPosition; }
    qint64 duration() const { return m_duration; }
    //! A 32-byte UMID, or empty.
    QByteArray sourcePackageId() const { return m_sourcePackageId; }
    quint32 sourceTrackId() const { return m_sourceTrackId; }

private:
    QUuid m_instanceUid;
    Key m_dataDefinition;
    qint64 m_startPosition = 0;
    qint64 m_duration = 0;
    QByteArray m_sourcePackageId;
    quint32 m_sourceTrackId = 0;
};

QDebug operator<<(QDebug debug, const SourceClip &clip);

} // namespace Mxf
