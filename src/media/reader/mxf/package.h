#pragma once

#include "media/reader/mxf/ipackage.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

namespace Mxf {

class AudioEssenceDescriptor;
class LocalSet;
class SourceClip;
class TimecodeComponent;
class VideoEssenceDescriptor;

//! A material or source package set with the tracks and essence descriptors
//! the header metadata gave it. A track that two packages both name is
//! shared between them (kept alive while either holds it).
class Package : public IPackage
{
public:
    explicit Package(const LocalSet &set);
    ~Package() override;
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    QByteArray umid() const override { return m_umid; }
    QList<Track *> tracks() const override;
    QList<QUuid> trackUids() const { return m_trackUids; }
    bool listsTrack(const QUuid &uid) const { return m_listedTracks.contains(uid); }
    //! The track added last, or null.
    Track *lastTrack() const { return m_tracks.empty() ? nullptr : m_tracks.back().get(); }
    //! A new package (the caller's) that takes over this one's tracks.
    virtual std::unique_ptr<IPackage> compact();

    QString name() const { return m_name; }
    QDateTime created() const { return m_created; }
    QDateTime modified() const { return m_modified; }
    int dataDescriptorCount() const { return m_dataDescriptorCount; }
    QList<VideoEssenceDescriptor *> videoDescriptors() const;
    QList<AudioEssenceDescriptor *> audioDescriptors() const;

    void addTrack(const std::shared_ptr<Track> &track);
    void addVideoDescriptor(std::unique_ptr<VideoEssenceDescriptor> descriptor);
    void addAudioDescriptor(std::unique_ptr<AudioEssenceDescriptor> descriptor);
    void countDataDescriptor() { ++m_dataDescriptorCount; }

    //! The first track's source clip that exists, in track order, or null.
    SourceClip *firstSourceClip() const;
    //! The first track's timecode component that exists, or null.
    TimecodeComponent *timecodeComponent() const;

private:
    QByteArray m_umid;
    QString m_name;
    QDateTime m_created;
    QDateTime m_modified;
    QList<QUuid> m_trackUids;
    QSet<QUuid> m_listedTracks;
    std::vector<std::shared_ptr<Track>> m_tracks;
    std::vector<std::unique_ptr<VideoEssenceDescriptor>> m_videoDescriptors;
    std::vector<std::unique_ptr<AudioEssenceDescriptor>> m_audioDescriptors;
    qint32 m_dataDescriptorCount = 0;
};

} // namespace Mxf
