#pragma once

#include "data/filelocationdata.h"
#include "data/mediaspacedata.h"
#include "data/serverinfo.h"
#include "data/zuvrecords.h"
#include "delete/archivelocks.h"
#include "delete/deletableasset.h"

#include <QSet>
#include <QStringList>

#include <functional>

class QObject;

namespace Zuv {
class Server;
}
namespace Zeq {
class Server;
}

//! The archive's and storage management's server lists, which name the servers
//! of backups; \a failures says, for the user, each list that could not be read.
struct DeleteServerLists
{
    QList<Zuv::BackupRaid> backupRaids;
    QList<Zuv::BackupTapeServer> backupTapeServers;
    QList<Util::ServerInfo> mountPointServers;
    QStringList failures;
};

//! Reads the lists without waiting: \a done runs later on \a context's thread.
using DeleteServerListsReader =
    std::function<void(QObject *context, std::function<void(const DeleteServerLists &)> done)>;

//! What the rules of a deletion run are decided from: the user's media spaces,
//! the user and the right "delete_all_files", and the archive's and storage
//! management's server lists.
struct DeleteContext
{
    QList<Kelm::MediaSpaceData> mediaSpaces;
    QString userName;
    bool deleteAllFiles = false;
    QList<Zuv::BackupRaid> backupRaids;
    QList<Zuv::BackupTapeServer> backupTapeServers;
    QList<Util::ServerInfo> mountPointServers;
    //! The three lists above are being read.
    bool serverListsPending = false;
    //! The lists that could not be read, for the user.
    QStringList serverListFailures;
    //! Why the user's media spaces are not known (no list has come from the
    //! storage server yet); empty when they are. Without them no copy passes.
    QString mediaSpacesMissing;

    //! The storage server's media spaces, the signed-in user and the admin
    //! server's answer on the right (false when not signed in); the server lists
    //! are left to readServerLists.
    static DeleteContext current();
    //! The servers' lists: the archive's over its connection, storage
    //! management's on a thread of its own (the process-wide servers by default).
    static void readServerLists(QObject *context, std::function<void(const DeleteServerLists &)> done,
                                Zuv::Server *archive = nullptr, Zeq::Server *storage = nullptr);
};

//! Which copies of an asset a user may delete: a copy must be on a media space
//! the user has, recorded for the user (or the user has "delete_all_files"),
//! and not under an archive lock. The same rules serve the quick and the
//! advanced deletion.
class DeleteRules
{
public:
    DeleteRules(DeleteContext context, ArchiveLocks *locks);

    const DeleteContext &context() const { return m_context; }
    void setServerListsPending();
    void setServerLists(const DeleteServerLists &lists);

    //! Logs why a copy is kept.
    bool passes(const Kelm::LocationData &location, const QString &assetName) const;
    QList<Kelm::LocationData> passingLocations(const QList<Kelm::LocationData> &locations,
                                               const QString &assetName) const;
    //! The names of the media spaces that hold a copy that passes.
    QSet<QString> applyLockRules(const DeletableAsset &asset, const QList<Kelm::LocationData> &locations) const;
    QSet<QString> mediaSpaceNames(const DeletableAsset &asset) const;
    //! The asset's database rows may go only when every current copy passes:
    //! rows removed under a locked or foreign copy would orphan it.
    bool mayRemoveRows(const DeletableAsset &asset, QString *why) const;

    QStringList serverLocations(const DeletableAsset &asset) const;
    QStringList nleTypes(const DeletableAsset &asset) const;
    //! The structure type text of the named media space: from the user's list,
    //! else from the asset database (found names are kept for the run).
    QString spaceStructureType(const QString &name) const;
    //! The type text of the named media space as nleTypes() gives it: the
    //! structure type for the family's storage, the storage kind for external
    //! storage, so that both sides of a comparison are the same kind of text.
    QString spaceTypeText(const QString &name) const;

    //! The text of the storage server's first interface address; empty without one.
    static QString serverAddressText(const Kelm::MediaSpaceData &space);
    const Kelm::MediaSpaceData *findSpace(const QString &name) const;
    //! The warning for the user when some of \a assets have copies that are
    //! left out only because the media spaces are not known; empty otherwise.
    QString missingMediaSpacesWarning(const QList<DeletableAsset> &assets) const;

private:
    DeleteContext m_context;
    QSet<QString> m_knownNames;
    ArchiveLocks *m_locks;
};
