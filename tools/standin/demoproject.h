#pragma once

#include <QString>
#include <QList>
#include <QStringList>
#include <QVariantMap>

namespace StandIn {

class MetadataService;
class SiteDatabase;

//! The demo project a new site starts with: clips made at that moment with the
//! ffmpeg command line (a 1080p25 H.264 MOV with timecode and sound, an MXF
//! OP1a with PCM, a 29.97 drop-frame clip, a WAV-only clip and a short image
//! sequence), each with a proxy and a thumbnail in the media folder, a template
//! with custom fields of several types, a sequence with markers, log entries,
//! and the site's two users.
class DemoProject
{
public:
    DemoProject(MetadataService &service, SiteDatabase &database, const QString &mediaRoot);

    //! The records of the site's two users, as seeded: the demo user, who has
    //! every right (without being an administrator), and the second one, who
    //! may browse and log only.
    static QList<QVariantMap> users(const QString &user, const QString &secondUser);
    //! The names of every right a user can have.
    static QStringList everyFeature();

    //! Whether the site has had its demo project (it is made once only).
    bool isSeeded();
    //! Seeds a site that has not been seeded; true when the site has its demo
    //! project (seeded now or before), false (with \a error) when seeding failed.
    bool seed(const QString &user, const QString &secondUser, QString *error);

private:
    struct Clip;
    static QList<Clip> demoClips();
    //! The file a demo clip's records name (an image sequence's first frame).
    QString mainFile(const Clip &clip) const;
    //! The copy of a file in the site's media space, whose root is the media folder.
    QVariantMap copyInMediaSpace(int fileId, const QString &path);
    //! Gives the demo clips stored without a copy in the media space theirs.
    bool locateDemoClips();
    bool makeMedia(const Clip &clip, QString *error);
    int storeClip(const Clip &clip, int captureId, QString *error);
    //! The stored picture of a clip at \a second from its start; empty when it
    //! has none.
    QString entryThumbnail(const Clip &clip, int second);

    MetadataService &m_service;
    SiteDatabase &m_database;
    QString m_mediaRoot;
};

} // namespace StandIn
