#pragma once

#include "data/mediaspacewithstate.h"

#include <QDir>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QUuid>

namespace Storage {

//! The media spaces paired with whether their share is mounted here, and the
//! small icon item views show for a media space. GUI thread only.
class MediaSpaceStore : public QObject
{
    Q_OBJECT

public:
    static MediaSpaceStore *instance();
    MediaSpaceStore();
    ~MediaSpaceStore() override;

    //! Share name → local folder of the network drives mounted here.
    void setMountPoints(const QMap<QString, QDir> &mounts);
    void setMediaSpaces(const QList<Kelm::MediaSpaceData> &spaces);
    //! One per uuid (the later of two wins), in ascending uuid order.
    QList<MediaSpaceWithState> mediaSpaces() const;
    QPixmap icon(const QUuid &uuid);

    //! The share a media space is mounted by: the one its storage kind names.
    static QString shareName(const Kelm::MediaSpaceData &space);
    //! The mapped network drives of this machine, by share name.
    static QMap<QString, QDir> localMounts();

private:
    void rebuild();

    QMap<QString, QDir> m_mounts;
    QList<Kelm::MediaSpaceData> m_spaces;
    QMap<QUuid, MediaSpaceWithState> m_byUuid;
    QMap<int, QPixmap> m_icons;
};

} // namespace Storage
