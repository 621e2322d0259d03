#include "archive/mediaspacestore.h"

#include "clients/json/mountnames.h"

#include <QPainter>

namespace Storage {

namespace {

QPixmap baseImage(const char *path, const QColor &fallback)
{
    QPixmap pixmap(QString::fromLatin1(path));
    if (!pixmap.isNull())
        return pixmap;
    // Drawn when the picture is not among the resources: a small disk shape.
    pixmap = QPixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fallback);
    painter.setPen(fallback.darker(150));
    painter.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
    return pixmap;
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
    const MediaSpaceWithState space = m_byUuid.value(uuid);
    const int key = (space.isValid() ? 2 : 0) + (space.userMountable() ? 4 : 0) + (space.accessLevel() == 1 ? 8 : 0)
                    + (!space.isRemoved() ? 16 : 0) + (space.archive() ? 32 : 0) + (space.online ? 64 : 0);
    const auto cached = m_icons.constFind(key);
    if (cached != m_icons.constEnd())
        return cached.value();
    const QPixmap base = !space.userMountable() ? baseImage(":/icons/assetgroup-on", QColor(90, 140, 210))
                         : space.online         ? baseImage(":/icons/mediaspace-on", QColor(110, 190, 90))
                                                : baseImage(":/icons/mediaspace", QColor(150, 150, 150));
    QPixmap pixmap(base.width() + 8, base.height());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, base);
    static const QPixmap archived(QStringLiteral(":/icons/status/archived_on_8"));
    static const QPixmap offline(QStringLiteral(":/icons/status/offline_on_8"));
    if (space.archive())
        painter.drawPixmap(base.width(), 0, archived);
    else if (space.isRemoved())
        painter.drawPixmap(base.width(), 0, offline);
    painter.end();
    m_icons.insert(key, pixmap);
    return pixmap;
}

} // namespace Storage
