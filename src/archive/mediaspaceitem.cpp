/*
 * Links rows into an owning tree and derives a row's capacity and mount-failure flag from the
 * media space put into it. Constructor and destructor keep the parent's child list in step, so
 * creating or deleting a row links or unlinks it.
 */
#include "archive/mediaspaceitem.h"

MediaSpaceItem::MediaSpaceItem(MediaSpaceItem *parent, bool group) : group(group), m_parent(parent)
{
    if (m_parent)
        m_parent->m_children << this;
}

MediaSpaceItem::~MediaSpaceItem()
{
    deleteChildren();
    if (m_parent)
        m_parent->m_children.removeAll(this);
}

void MediaSpaceItem::deleteChildren()
{
    // Each deleted child takes itself out of this list in its destructor, which is what ends the
    // loop.
    while (!m_children.isEmpty())
        delete m_children.last();
}

void MediaSpaceItem::setMediaSpace(const Storage::MediaSpaceWithState &newSpace)
{
    space = newSpace;
    // Negative usage counts as 0, so the unsigned cast cannot wrap.
    disk = space.mountSizeBytes() > 0 ? DiskInfo(quint64(space.mountSizeBytes()), quint64(qMax<qint64>(0, space.mountUsedBytes())))
                                      : DiskInfo();
    notMounting = space.isExternalStorage() && space.mountLastState() == QLatin1String("fail");
}

QString MediaSpaceItem::typeName() const
{
    return Kelm::MediaSpaceData::typeDisplayName(space.mountType(), space.projectType());
}

bool MediaSpaceItem::accepts(const QString &type, const QString &name, bool showOnline, bool showAssetGroups) const
{
    if (!type.isEmpty() && !typeName().contains(type, Qt::CaseInsensitive))
        return false;
    if (group) {
        // The type was matched for the group as a whole, so children are asked about name and
        // flags alone.
        for (const MediaSpaceItem *child : m_children) {
            if (child->accepts(QString(), name, showOnline, showAssetGroups))
                return true;
        }
        return false;
    }
    const bool shown = (showOnline && space.userMountable()) || (showAssetGroups && space.accessLevel() == 1);
    return shown && (name.isEmpty() || space.name().contains(name, Qt::CaseInsensitive));
}
