/*
 * Sorts an asset's copies into the entries a deletion can offer. Preparing an asset first takes
 * the online copies that pass the rules, one entry per media space, and then its backups, first
 * grouped by server and place and then merged by group, type and name. Results are appended to the
 * member lists, so several assets can be prepared one after the other. The names of each asset's
 * media spaces are remembered for later lookup.
 */
#include "delete/deleteentries.h"

#include "delete/deleterules.h"

#include <QDebug>

DeleteEntries::DeleteEntries(const DeleteRules &rules) : m_rules(rules) {}

void DeleteEntries::prepare(const DeletableAsset &asset)
{
    qDebug().noquote() << "Prepare:" << asset.name();
    const QStringList types = m_rules.nleTypes(asset);
    const QStringList servers = m_rules.serverLocations(asset);
    // Only copies that pass the rules are listed: an entry never offers a
    // locked or foreign copy because another copy on its media space passed.
    const QList<Kelm::LocationData> passing = m_rules.passingLocations(asset.locations(), asset.name());
    // Each name once, in the order of its first passing copy; two copies on space A and one on B
    // give A, B.
    QStringList names;
    for (const Kelm::LocationData &location : passing) {
        if (!names.contains(location.mediaSpaceName()))
            names << location.mediaSpaceName();
    }
    qDebug().noquote() << "Media space names for" << asset.name() << names;
    // Stored even when no copy passed; the set is then empty.
    m_spaceNames.append({asset, QSet<QString>(names.begin(), names.end())});

    // The nesting sets the order of the entries: by server, then by type, then by name. Each name
    // is kept only under the type and server that are its own.
    for (const QString &server : servers) {
        for (const QString &type : types) {
            for (const QString &name : names) {
                if (m_rules.spaceTypeText(name) != type)
                    continue;
                const Kelm::MediaSpaceData *space = m_rules.findSpace(name);
                // A name with no known space has an empty address, so it cannot match a server
                // that has one.
                const QString address = space ? DeleteRules::serverAddressText(*space) : QString();
                if (address != server)
                    continue;
                OnlineEntry entry;
                for (const Kelm::LocationData &location : passing) {
                    if (location.mediaSpaceName() == name)
                        entry.locations << location;
                }
                if (entry.locations.isEmpty())
                    continue;
                entry.group = QStringLiteral("Online Storage: %1").arg(server);
                entry.type = type;
                entry.name = name;
                entry.assetName = asset.name();
                entry.entry = asset;
                m_online << entry;
            }
        }
    }

    // Without this flag the asset gets no backup entries, even if its files list backups; its
    // online entries are already in place.
    if (!(asset.statusFlags() & 2))
        return;
    // Collected apart from m_backups, so merging stays within this asset: two assets with the same
    // group, type and name keep separate entries.
    QList<BackupEntry> made;
    for (const BackupGroup &group : backupGroups(asset)) {
        qDebug().noquote() << "backup:" << group.detail;
        for (const Kelm::BackupLocationData &backup : group.backups) {
            const QString text = group.kind == 2 ? tr("Zuv Tape: %1: %2") : tr("Zuv Disk: %1: %2");
            BackupEntry entry;
            // Both values go in with one call, so a "%2" inside a server name is not taken for a
            // placeholder.
            entry.group = text.arg(group.serverName, group.detail);
            entry.name = backup.shortName();
            const QString type = entry.name.isEmpty() ? QString() : m_rules.spaceStructureType(entry.name);
            entry.type = type.isEmpty() ? QStringLiteral("Unknown") : type;
            auto it = std::find_if(made.begin(), made.end(), [&](const BackupEntry &e) {
                return e.group == entry.group && e.type == entry.type && e.name == entry.name;
            });
            // Three backups with the same short name in one group become one entry holding three
            // backups.
            if (it != made.end()) {
                it->backups << backup;
                continue;
            }
            entry.backups << backup;
            entry.entry = asset;
            entry.kind = group.kind;
            made << entry;
        }
    }
    m_backups += made;
}

// Finds the asset by its equality, so a live asset must be asked for through the same live object.
// The first match wins, and an asset that was not prepared gives an empty set.
QSet<QString> DeleteEntries::spaceNames(const DeletableAsset &asset) const
{
    for (const auto &prepared : m_spaceNames) {
        if (prepared.first == asset)
            return prepared.second;
    }
    return {};
}

QString DeleteEntries::storageServerName(const QHostAddress &address) const
{
    // A null address means that no raid or tape server was matched, so there is nothing to look
    // up.
    if (address.isNull())
        return QString();
    for (const Util::ServerInfo &server : m_rules.context().mountPointServers) {
        if (server.addresses().contains(address))
            return server.serverName;
    }
    return QString();
}

// Builds groups in the order their first backup appears. A backup is matched to its raid or tape
// server by its tag, and that server's address is then turned into a name.
QList<BackupGroup> DeleteEntries::backupGroups(const DeletableAsset &asset) const
{
    QList<BackupGroup> groups;
    const DeleteContext &context = m_rules.context();
    for (const Kelm::FileLocationData &file : asset.fileLocations()) {
        for (const Kelm::BackupLocationData &backup : file.backupLocations()) {
            int kind = backup.backupType();
            QString serverName;
            QString detail;
            if (kind == Kelm::BackupLocationData::Disk) {
                Zuv::BackupRaid raid;
                for (const Zuv::BackupRaid &candidate : context.backupRaids) {
                    // An empty text is contained in every tag, so without this check such a raid
                    // would claim every disk backup. The first raid that matches is taken.
                    if (!candidate.text1.isEmpty() && backup.tag().contains(candidate.text1)) {
                        raid = candidate;
                        break;
                    }
                }
                qDebug().noquote() << " - server location:" << raid.address.toString() << raid.text1 << raid.text2;
                serverName = storageServerName(raid.address);
                detail = raid.text2;
            } else if (kind == Kelm::BackupLocationData::Tape) {
                QHostAddress address;
                for (const Zuv::BackupTapeServer &candidate : context.backupTapeServers) {
                    // Only the first 38 characters are compared; texts that differ only after them
                    // count as the same server.
                    if (candidate.text.left(38) == backup.tag().left(38)) {
                        address = candidate.address;
                        break;
                    }
                }
                serverName = storageServerName(address);
                detail = backup.tapes().join(QLatin1Char(','));
            } else {
                // Backups that are neither disk nor tape appear in no group.
                continue;
            }
            // A name not found while its lists are read, or because they could
            // not be, says so: it is not a server without a name.
            if (serverName.isEmpty() && context.serverListsPending)
                serverName = tr("reading...");
            else if (serverName.isEmpty() && !context.serverListFailures.isEmpty())
                serverName = tr("server name not read");
            // The placeholder is already set here and is compared like a real name, so backups
            // with unresolved servers share a group when their kind and detail agree.
            auto it = std::find_if(groups.begin(), groups.end(), [&](const BackupGroup &g) {
                return g.kind == kind && g.serverName == serverName && g.detail == detail;
            });
            if (it == groups.end()) {
                groups << BackupGroup{kind, serverName, detail, {}};
                // Appending may move the list's storage, so the iterator is taken anew before it
                // is used.
                it = groups.end() - 1;
            }
            it->backups << backup;
        }
    }
    return groups;
}
