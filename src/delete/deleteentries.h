#pragma once

#include "delete/deletableasset.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QStringList>

class DeleteRules;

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
//! copies the user may delete; backup entries per archive group.
class DeleteEntries
{
    Q_DECLARE_TR_FUNCTIONS(DeleteEntries)

public:
    explicit DeleteEntries(const DeleteRules &rules);

    void prepare(const DeletableAsset &asset);
    QList<BackupGroup> backupGroups(const DeletableAsset &asset) const;

    const QList<OnlineEntry> &onlineEntries() const { return m_online; }
    const QList<BackupEntry> &backupEntries() const { return m_backups; }
    const DeleteRules &rules() const { return m_rules; }

private:
    QString storageServerName(const QHostAddress &address) const;

    const DeleteRules &m_rules;
    QList<OnlineEntry> m_online;
    QList<BackupEntry> m_backups;
};
