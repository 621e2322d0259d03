/*
 * Combines two inputs, the mounted shares and the server's media spaces, into one map by uuid.
 * Either setter stores its input and calls rebuild(), so they may come in either order and the map
 * reflects both. A space counts as online when the share name its mount type points to is among
 * the mounts. icon() draws a space's picture from its state and caches it by that state, so spaces
 * in the same state share one pixmap.
 */
#include "archive/mediaspacestore.h"

#include "clients/json/mountnames.h"
#include "widgets/widgetresources.h"

#include <QPainter>

namespace Storage {

namespace {

QPixmap baseImage(const char *path)
{
    // Run before the load, since the path names a compiled-in resource.
    Kelm::initWidgetResources();
    return QPixmap(QString::fromLatin1(path));
}

} // namespace

MediaSpaceStore *MediaSpaceStore::instance()
{
    // Kept to the end of the process: its icons are pixmaps, which may not be
    // freed once the application object is gone.
    static MediaSpaceStore *store = new MediaSpaceStore;
    return store;
}

MediaSpaceStore::MediaSpaceStore() = default;
MediaSpaceStore::~MediaSpaceStore() = default;

QString MediaSpaceStore::shareName(const Kelm::MediaSpaceData &space)
{
    // The mount type decides which credentials hold the share name; other types have none and give
    // a null string.
    switch (space.mountType()) {
    case 1:
        return space.credentials().quillmere.smbShare;
    case 2:
    case 9:
        return space.credentials().smb.share;
    case 4:
        return space.isisCredentials().workspace;
    case 17:
        return space.azureSmbCredentials().share;
    default:
        return QString();
    }
}

QMap<QString, QDir> MediaSpaceStore::localMounts()
{
    QMap<QString, QDir> mounts;
    const QMap<QString, QString> drives = Util::mappedNetworkDrives();
    for (auto it = drives.cbegin(); it != drives.cend(); ++it)
        mounts.insert(it.key(), QDir(it.value()));
    return mounts;
}

void MediaSpaceStore::setMountPoints(const QMap<QString, QDir> &mounts)
{
    m_mounts = mounts;
    rebuild();
}

void MediaSpaceStore::setMediaSpaces(const QList<Kelm::MediaSpaceData> &spaces)
{
    m_spaces = spaces;
    rebuild();
}

QList<MediaSpaceWithState> MediaSpaceStore::mediaSpaces() const
{
    return m_byUuid.values();
}

void MediaSpaceStore::rebuild()
{
    QMap<QUuid, MediaSpaceWithState> byUuid;
    for (const Kelm::MediaSpaceData &space : m_spaces)
        byUuid.insert(space.uuid(), MediaSpaceWithState(space, m_mounts.contains(shareName(space))));
    m_byUuid = byUuid;
}

QPixmap MediaSpaceStore::icon(const QUuid &uuid)
{
    // An unknown uuid gives a default-constructed space, so it still gets an icon.
    const MediaSpaceWithState space = m_byUuid.value(uuid);
    // One bit per property that is told apart: valid, mountable, not removed and online make 2 + 4
    // + 16 + 64 = 86. A property that changes the drawing has to be part of the key, or a stale
    // picture would be reused.
    const int key = (space.isValid() ? 2 : 0) + (space.userMountable() ? 4 : 0) + (space.accessLevel() == 1 ? 8 : 0)
                    + (!space.isRemoved() ? 16 : 0) + (space.archive() ? 32 : 0) + (space.online ? 64 : 0);
    const auto cached = m_icons.constFind(key);
    if (cached != m_icons.constEnd())
        return cached.value();
    const QPixmap base = !space.userMountable() ? baseImage(":/icons/assetgroup-on")
                         : space.online         ? baseImage(":/icons/mediaspace-on")
                                                : baseImage(":/icons/mediaspace");
    // Eight pixels wider than the base, to leave a strip at the right for the status mark.
    QPixmap pixmap(base.width() + 8, base.height());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, base);
    // Loaded once, on the first icon drawn, after baseImage() has set up the resources.
    static const QPixmap archived(QStringLiteral(":/icons/status/archived_on_8"));
    static const QPixmap offline(QStringLiteral(":/icons/status/offline_on_8"));
    // Archived wins over removed, as there is room for one mark.
    if (space.archive())
        painter.drawPixmap(base.width(), 0, archived);
    else if (space.isRemoved())
        painter.drawPixmap(base.width(), 0, offline);
    // Ends painting before the pixmap is shared with the cache.
    painter.end();
    m_icons.insert(key, pixmap);
    return pixmap;
}

} // namespace Storage
