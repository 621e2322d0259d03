/*
 * Declares the tree row that the model hands to views by raw pointer.
 */
#pragma once

#include "data/mediaspacewithstate.h"
#include "util/diskinfo.h"

#include <QList>

//! One row of the media-space tree: a media space, or a group of the media
//! spaces of one type. Owned by its parent.
class MediaSpaceItem
{
public:
    // Separate bits, so scan and proxy state combine: 2 + 8 = 10 is scanning while creating
    // proxies.
    enum Status { QueuedForScan = 1, Scanning = 2, QueuedForProxies = 4, CreatingProxies = 8 };

    explicit MediaSpaceItem(MediaSpaceItem *parent = nullptr, bool group = false);
    ~MediaSpaceItem();
    // A copy would hold the same child pointers and delete them twice.
    MediaSpaceItem(const MediaSpaceItem &) = delete;
    MediaSpaceItem &operator=(const MediaSpaceItem &) = delete;

    void setMediaSpace(const Storage::MediaSpaceWithState &space);

    MediaSpaceItem *parent() const { return m_parent; }
    // Null for a row out of range.
    MediaSpaceItem *child(int row) const { return m_children.value(row); }
    int childCount() const { return m_children.size(); }
    // Searches the parent's list, so the cost grows with the siblings; a root answers 0.
    int row() const { return m_parent ? m_parent->m_children.indexOf(const_cast<MediaSpaceItem *>(this)) : 0; }
    void deleteChildren();

    Storage::MediaSpaceWithState space;
    DiskInfo disk;
    bool group = false;
    int status = 0;
    bool notMounting = false;

    QString typeName() const;
    bool accepts(const QString &type, const QString &name, bool showOnline, bool showAssetGroups) const;

private:
    MediaSpaceItem *m_parent;
    QList<MediaSpaceItem *> m_children;
};
