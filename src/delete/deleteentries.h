#pragma once

#include "delete/deletableasset.h"
#include "delete/deleterules.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QStringList>

//! An asset's copies on one media space: group "Online Storage: <server>",
//! the media space's structure type and its name.
struct OnlineEntry
{
    QString group;
    QString type;
    QString name;
    QString assetName;
    QList<Kelm::LocationData> locations;
    DeletableAsset entry;

    QStringList groupPath() const { return {group, type, name}; }
};

//! An asset's backups of one archive group and media space.
struct BackupEntry
{
    QString group;
    QString type;
    QString name;
    QString fourth;
    QList<Kelm::BackupLocationData> backups;
    DeletableAsset entry;
    int kind = 1;

    QStringList groupPath() const { return {group, type, name}; }
};

//! The backups of one raid (disk, kind 1) or tape set (kind 2) of an archive server.
struct BackupGroup
{
    int kind = 1;
    QString serverName;
    QString detail;
    QList<Kelm::BackupLocationData> backups;
};

//! Where each asset's data lies, as the deletion's views arrange it: online
//! entries per storage server, structure type and media space, listing only the
//! copies the user may delete; backup entries per archive group. Holds a copy
//! of the rules, so entries can be prepared on a worker while the dialog's rules
//! take in the server lists (the lock table they share guards itself).
class DeleteEntries
{
    Q_DECLARE_TR_FUNCTIONS(DeleteEntries)

public:
    explicit DeleteEntries(const DeleteRules &rules);

    //! Reads the archive locks and media spaces of the asset: it may wait for the database.
    void prepare(const DeletableAsset &asset);
    QList<BackupGroup> backupGroups(const DeletableAsset &asset) const;

    const QList<OnlineEntry> &onlineEntries() const { return m_online; }
    const QList<BackupEntry> &backupEntries() const { return m_backups; }
    const DeleteRules &rules() const { return m_rules; }
    //! The media spaces holding a copy of a prepared asset that passes the rules,
    //! as prepare() found them; empty for an asset not prepared.
    QSet<QString> spaceNames(const DeletableAsset &asset) const;

private:
    QString storageServerName(const QHostAddress &address) const;

    DeleteRules m_rules;
    QList<QPair<DeletableAsset, QSet<QString>>> m_spaceNames;
    QList<OnlineEntry> m_online;
    QList<BackupEntry> m_backups;
};
