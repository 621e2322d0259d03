#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

namespace Mxf {

class LocalSet;
class Sequence;
class SourceClip;
class TimecodeComponent;

//! A track set of a package: its ids, name and origin, with the sequences
//! and loose source clips the header metadata gave it (owned).
class Track
{
public:
    explicit Track(const LocalSet &set);
    virtual ~Track();
    Track(const Track &) = delete;
    Track &operator=(const Track &) = delete;

    QUuid instanceUid() const { return m_instanceUid; }
    quint32 trackId() const { return m_trackId; }
    quint32 trackNumber() const { return m_trackNumber; }
    QString name() const { return m_name; }
    //! Edit units before the track's zero point.
    qint64 origin() const { return m_origin; }
    //! The reference to the track's sequence (not followed).
    QUuid sequenceReference() const { return m_sequenceReference; }

    void addSequence(std::unique_ptr<Sequence> sequence);
    void addSourceClip(std::unique_ptr<SourceClip> clip);
    QList<Sequence *> sequences() const;
    Sequence *lastSequence() const;
    //! The first clip of the first sequence that has one, else the first
    //! clip attached directly, else null.
    SourceClip *sourceClip() const;
    //! The component of the first sequence that has one, else null.
    TimecodeComponent *timecodeComponent() const;

private:
    QUuid m_instanceUid;
    quint32 m_trackId = 0;
    quint32 m_trackNumber = 0;
    QString m_name;
    qint64 m_origin = 0;
    QUuid m_sequenceReference;
    std::vector<std::unique_ptr<Sequence>> m_sequences;
    std::vector<std::unique_ptr<SourceClip>> m_sourceClips;
};

} // namespace Mxf
