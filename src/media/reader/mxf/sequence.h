#pragma once

#include "media/reader/mxf/key.h"

#include <QList>
#include <QUuid>

#include <memory>
#include <vector>

class QDebug;

namespace Mxf {

class LocalSet;
class SourceClip;
class TimecodeComponent;

//! A sequence set: the components of a track, of which the reader keeps the
//! source clips and one timecode component (it owns both).
class Sequence
{
public:
    explicit Sequence(const LocalSet &set);
    virtual ~Sequence();
    Sequence(const Sequence &) = delete;
    Sequence &operator=(const Sequence &) = delete;

    QUuid instanceUid() const { return m_instanceUid; }
    Key dataDefinition() const { return m_dataDefinition; }
    qint64 duration() const { return m_duration; }
    //! The component references as listed (not followed).
    QList<QUuid> structuralComponents() const { return m_structuralComponents; }

    void addSourceClip(std::unique_ptr<SourceClip> clip);
    //! The first source clip, or null.
    SourceClip *sourceClip() const;
    QList<SourceClip *> sourceClips() const;
    //! A second component replaces the first, with a warning.
    void setTimecodeComponent(std::unique_ptr<TimecodeComponent> component);
    TimecodeComponent *timecodeComponent() const { return m_timecodeComponent.get(); }

private:
    QUuid m_instanceUid;
    Key m_dataDefinition;
    qint64 m_duration = 0;
    std::vector<std::unique_ptr<SourceClip>> m_sourceClips;
    std::unique_ptr<TimecodeComponent> m_timecodeComponent;
    QList<QUuid> m_structuralComponents;
};

QDebug operator<<(QDebug debug, const Sequence &sequence);

} // namespace Mxf
