/*
 * Builds the input for the deletion tests and stands in for the services that carry a deletion
 * out. Small functions make locations, backups, media spaces and clips with ids, names and paths
 * derived from their arguments, so expected values can be worked out by hand. The contexts add the
 * user, servers and RAIDs that the rules look at, and lockTable answers lock queries without a
 * database. Services records what the deletion asks for, in order, and can make a chosen step
 * fail. Names and addresses have to agree between these pieces, since grouping depends on matching
 * them.
 */
#pragma once

// Assets, copies and a scripted set of servers for the deletion's tests.

#include "data/mediaspacedata.h"
#include "delete/assetdeleteservices.h"
#include "delete/deletableasset.h"
#include "delete/deleterules.h"

#include <QMap>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <QStringList>

namespace DeleteFixture {

// The path follows from the space and the file: location(1, 11, "news") lies at /news/f1.
inline Kelm::LocationData location(int fileId, int locationId, const QString &space, const QString &user = {})
{
    return Kelm::LocationData(fileId, locationId, space, QUuid(), user, QStringLiteral("/%1/f%2").arg(space).arg(fileId),
                              false, QDateTime(), QVariant());
}

// The tests use type 1 for disk and 2 for tape. Without a path the id gives one, so backup 5 lies
// at /backup/5.
inline Kelm::BackupLocationData backup(int id, int type, int fileId, const QString &tag, const QString &path = {})
{
    Kelm::BackupLocationData b;
    b.setBackupLocationID(id);
    b.setBackupType(type);
    b.setFileID(fileId);
    b.setTag(tag);
    b.setPath(path.isEmpty() ? QStringLiteral("/backup/%1").arg(id) : path);
    return b;
}

inline Kelm::MediaSpaceData space(int id, const QString &name, int structureType = 3)
{
    Kelm::MediaSpaceData s;
    s.setMediaSpaceID(id);
    s.setName(name);
    s.setMountType(1);
    s.setProjectType(structureType);
    return s;
}

//! A loaded clip with a proxy (status 8 | online 1), its copies and backups.
inline DeletableAsset clip(int clipId, const QList<Kelm::LocationData> &locations,
                           const QList<Kelm::BackupLocationData> &backups = {}, int status = 9)
{
    // Ids are shifted to keep the kinds apart: clip 2 has asset 1002 and main file 502. All copies
    // and backups go into a single file entry, and the copies are also listed directly on the
    // asset.
    DeletableAsset::Values v;
    v.kind = DeletableAsset::ClipAsset;
    v.id = clipId;
    v.assetId = 1000 + clipId;
    v.name = QStringLiteral("clip %1").arg(clipId);
    v.valid = true;
    v.statusFlags = status;
    v.mainFileId = 500 + clipId;
    v.locations = locations;
    Kelm::FileLocationData file;
    file.locations() = locations;
    file.backupLocations() = backups;
    v.fileLocations << file;
    return DeletableAsset(v);
}

// Spaces are numbered from 1 in list order, so {"news", "sport"} gives news id 1 and sport id 2.
// They have no servers; servedContext() is for tests that need those.
inline DeleteContext context(const QStringList &spaces, const QString &user = QStringLiteral("ann"),
                             bool deleteAll = false)
{
    DeleteContext c;
    int id = 1;
    for (const QString &name : spaces)
        c.mediaSpaces << space(id++, name);
    c.userName = user;
    c.deleteAllFiles = deleteAll;
    return c;
}

inline Kelm::MediaSpaceData servedSpace(int id, const QString &name, const QString &address, int mountType = 1)
{
    Kelm::MediaSpaceData s = space(id, name);
    s.setMountType(mountType);
    Kelm::CredentialsSet credentials;
    Util::ServerInfo server;
    server.serverName = QStringLiteral("fs-") + name;
    server.interfaces << Util::NetworkInterface{24, QHostAddress(address)};
    credentials.quillmere.servers << server;
    s.setCredentialsPlain(credentials);
    return s;
}

//! News and sport on the family storage, share on SMB; one RAID on archive-1.
inline DeleteContext servedContext()
{
    DeleteContext c;
    c.mediaSpaces << servedSpace(1, QStringLiteral("news"), QStringLiteral("10.0.0.1"))
                  << servedSpace(2, QStringLiteral("sport"), QStringLiteral("10.0.0.2"))
                  << servedSpace(3, QStringLiteral("share"), QStringLiteral("10.0.0.3"), 2);
    c.userName = QStringLiteral("ann");
    Zuv::BackupRaid raid;
    // Must equal the interface address of archive-1 below, which is how the RAID gets its server's
    // name. The text RAID7 has to match the end of a disk backup's tag in the same way.
    raid.address = QHostAddress(QStringLiteral("10.0.1.1"));
    raid.text1 = QStringLiteral("RAID7");
    raid.text2 = QStringLiteral("first raid");
    c.backupRaids << raid;
    Util::ServerInfo archive;
    archive.serverName = QStringLiteral("archive-1");
    archive.interfaces << Util::NetworkInterface{24, QHostAddress(QStringLiteral("10.0.1.1"))};
    c.mountPointServers << archive;
    return c;
}

//! Answers of a lock table given as location id -> end of lock (UTC); a null
//! time stands for a failed query.
inline ArchiveLocks::Lookup lockTable(const QMap<int, QDateTime> &rows)
{
    // The map is captured by value, so the lookup can outlive the temporary it was made from. With
    // {{12, t}}, id 12 is present until t, while id 11 is queried but not present; an id mapped to
    // a null time returns before queried is set.
    return [rows](int id) {
        ArchiveLocks::Row row;
        if (rows.contains(id) && rows.value(id).isNull())
            return row;
        row.queried = true;
        row.present = rows.contains(id);
        row.until = rows.value(id);
        return row;
    };
}

//! Records every call and fails the step named in failAt.
class Services : public AssetDeleteServices
{
public:
    // Compared with the whole step name: "tape 6" fails the removal of that one backup row and no
    // other.
    QString failAt;
    QStringList calls;
    QStringList boxes;
    QList<Kelm::AssetEventData> events;
    QList<QVariantMap> announced;
    Zuv::BackupDetailList sentBackups;
    QStringList refreshed;
    //! Called before each step, with its name.
    std::function<void(const QString &)> onStep;

    bool step(const QString &name, QString *error)
    {
        // The hook runs before the step is recorded and before failAt is read, so it may still
        // change the outcome of this very step. A failing step is recorded in calls too.
        if (onStep)
            onStep(name);
        calls << name;
        if (failAt != name)
            return true;
        if (error)
            *error = QStringLiteral("server said \"%1 refused\"").arg(name);
        return false;
    }
    bool deleteOnlineLocation(const Kelm::LocationData &l, QString *error) override
    {
        // "online 4" fails that file's copy with an error text; plain "online" fails every copy
        // and leaves the error as it was.
        return step(QStringLiteral("online %1").arg(l.fileID()), error) && failAt != QLatin1String("online");
    }
    QByteArray fileHash(int fileId, QString *error) override
    {
        if (!step(QStringLiteral("hash"), error))
            return {};
        return QByteArray("hash-") + QByteArray::number(fileId);
    }
    bool deleteArchiveBackups(const Zuv::BackupDetailList &b, QString *error) override
    {
        // Kept before the step is judged, so the list can be checked after a failure as well.
        sentBackups = b;
        return step(QStringLiteral("archive"), error);
    }
    bool removeBackupRow(int id, QString *error) override { return step(QStringLiteral("tape %1").arg(id), error); }
    bool deleteClipProxy(int, QString *error) override { return step(QStringLiteral("proxy"), error); }
    bool removeAssetRows(const DeletableAsset &asset, QVariantMap *message, QString *error) override
    {
        if (!step(QStringLiteral("rows"), error))
            return false;
        // The message must not be null, unlike the error, which step() tests first. The entry is
        // written only when the rows were removed.
        message->insert(QStringLiteral("asset_id"), asset.assetId());
        return true;
    }
    bool announceDeleted(const QVariantMap &message, QString *error) override
    {
        if (!step(QStringLiteral("announce"), error))
            return false;
        // Holds successful announcements only; failed attempts are seen in calls.
        announced << message;
        return true;
    }
    bool clearAaf(int, QString *error) override { return step(QStringLiteral("aaf"), error); }
    // Events, failure texts and refreshes do not go through step(): they cannot fail and do not
    // appear in calls.
    void postAssetEvent(Kelm::AssetEventData event) override { events << event; }
    QString currentUserName() override { return QStringLiteral("ann"); }
    void showFailure(const QString &text) override { boxes << text; }
    void refresh(const DeletableAsset &asset) override { refreshed << asset.name(); }
    // Shares the list with refresh(), which adds the asset's name; this one adds the bare number,
    // "2" for clip 2.
    void refreshClip(int clipId) override { refreshed << QString::number(clipId); }
};

//! The advanced dialog's tree once its entries are read (on a worker); null
//! when they never come.
inline QTreeView *readTree(QWidget *dialog)
{
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    // qWaitFor keeps the event loop running, so the worker's result can arrive while the test
    // waits, for at most 20 seconds. Null also means that the dialog has no view of that name.
    return tree && QTest::qWaitFor([tree] { return tree->model() != nullptr; }, 20000) ? tree : nullptr;
}

} // namespace DeleteFixture
