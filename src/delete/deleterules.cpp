/*
 * Decides which copies of an asset may be deleted and supplies the texts that describe where they
 * lie. A DeleteContext gives the media spaces, the user and the right at one moment; the server
 * lists come in later through setServerLists. passes is the single test of a copy, and
 * passingLocations, applyLockRules and mayRemoveRows build on it, so they agree while the locks
 * stay the same. The type and address lookups match media spaces by name in the context, and
 * spaceStructureType goes on to the database for a name the context lacks.
 */
#include "delete/deleterules.h"

#include "archive/archiveserver.h"
#include "archive/storagemanagementserver.h"
#include "archive/storageserver.h"
#include "data/userdata.h"
#include "database/sqlmediaspace.h"
#include "session/adminserver.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMutex>

#include <algorithm>

DeleteContext DeleteContext::current()
{
    DeleteContext context;
    Storage::Server *server = Storage::Server::instance();
    context.mediaSpaces = server->mediaSpaces();
    // Tells a user who has no media spaces from a list that never came: only the second case sets
    // the reason, which missingMediaSpacesWarning shows.
    if (!server->hasAnswer()) {
        context.mediaSpacesMissing = server->fetchFailed()
                                         ? server->lastError()
                                         : QCoreApplication::translate("DeleteContext",
                                                                       "the admin service has not answered yet");
    }
    context.userName = Kelm::UserData::current().username();
    if (Admin::Server *admin = Admin::Server::instance())
        context.deleteAllFiles = admin->hasFeatures(Kelm::DeleteAllFilesFeature);
    return context;
}

void DeleteContext::readServerLists(QObject *context, std::function<void(const DeleteServerLists &)> done,
                                    Zuv::Server *archive, Zeq::Server *storage)
{
    if (!archive)
        archive = Zuv::Server::instance();
    if (!storage)
        storage = Zeq::Server::instance();
    auto lists = std::make_shared<DeleteServerLists>();
    // The two reads may end in either order: the counter starts at 2, and done runs when the
    // second answer brings it to 0. Lists and counter are shared pointers because the answers come
    // after this function has returned. The counter is a plain int, so both answers must arrive on
    // one thread, that of context.
    auto remaining = std::make_shared<int>(2);
    auto oneDone = [lists, remaining, done] {
        if (--*remaining == 0)
            done(*lists);
    };
    archive->readBackupLists(context, [lists, oneDone](const Zuv::BackupLists &backup) {
        lists->backupRaids = backup.raids;
        lists->backupTapeServers = backup.tapeServers;
        // What was read is kept even when the other list failed; one failure text covers both
        // raids and tape servers.
        if (!backup.raidsRead || !backup.tapeServersRead) {
            qDebug().noquote() << "DeleteContext: no backup RAIDs or tape servers:" << backup.error;
            lists->failures << QCoreApplication::translate("DeleteContext", "the archive server's backup lists (%1)")
                                   .arg(backup.error);
        }
        // Counted after a failed read too, as done would otherwise never run.
        oneDone();
    });
    storage->readMountPointServers(
        context, [lists, oneDone](bool read, const QList<Util::ServerInfo> &servers, const QString &error) {
            lists->mountPointServers = servers;
            if (!read) {
                qDebug().noquote() << "DeleteContext: no storage servers:" << error;
                lists->failures << QCoreApplication::translate("DeleteContext", "the storage servers' names (%1)")
                                       .arg(error);
            }
            oneDone();
        });
}

// The set of names is built once: no method changes the media spaces afterwards, so it stays in
// step with them. The lock table is not owned and must outlive these rules and their copies, which
// share the pointer.
DeleteRules::DeleteRules(DeleteContext context, ArchiveLocks *locks) : m_context(std::move(context)), m_locks(locks)
{
    for (const Kelm::MediaSpaceData &space : m_context.mediaSpaces)
        m_knownNames.insert(space.name());
}

QString DeleteRules::missingMediaSpacesWarning(const QList<DeletableAsset> &assets) const
{
    if (m_context.mediaSpacesMissing.isEmpty())
        return QString();
    // An asset without online copies is not held back by unknown media spaces, since mayRemoveRows
    // finds no copy to refuse, so it gives no reason to warn.
    const bool copies = std::any_of(assets.begin(), assets.end(),
                                    [](const DeletableAsset &asset) { return !asset.locations().isEmpty(); });
    if (!copies)
        return QString();
    return QCoreApplication::translate("DeleteRules",
                                       "Warning: the media spaces could not be fetched (%1). Online copies are "
                                       "not offered and the assets' metadata cannot be deleted until they are.")
        .arg(m_context.mediaSpacesMissing);
}

// Clears the old failures but leaves the lists, so that during a second read the former ones stay
// in use until setServerLists replaces them.
void DeleteRules::setServerListsPending()
{
    m_context.serverListsPending = true;
    m_context.serverListFailures.clear();
}

void DeleteRules::setServerLists(const DeleteServerLists &lists)
{
    m_context.backupRaids = lists.backupRaids;
    m_context.backupTapeServers = lists.backupTapeServers;
    m_context.mountPointServers = lists.mountPointServers;
    m_context.serverListFailures = lists.failures;
    m_context.serverListsPending = false;
}

// The order of the tests matters for cost: the media space and the owner are checked from memory,
// and the lock table, which may have to ask the database, is reached only by a copy that passes
// both.
bool DeleteRules::passes(const Kelm::LocationData &location, const QString &assetName) const
{
    if (!m_knownNames.contains(location.mediaSpaceName())) {
        qDebug().noquote() << assetName << "- media space" << location.mediaSpaceName()
                           << "is not one of the user's. skipping";
        return false;
    }
    // A copy recorded without a user name counts as nobody else's and goes on to the lock test.
    // For user "edit1" without the right, a copy of "edit2" stops here; with the right, the owner
    // is not looked at.
    if (!m_context.deleteAllFiles && !location.username().isEmpty() && location.username() != m_context.userName) {
        qDebug().noquote() << assetName << "- copy belongs to another user. skipping";
        return false;
    }
    if (!m_locks) {
        qDebug().noquote() << assetName << "- no lock table to ask. skipping";
        return false;
    }
    QDateTime until;
    switch (m_locks->state(location.mediaSpaceLocationID(), &until)) {
    case ArchiveLocks::Unlocked:
        return true;
    case ArchiveLocks::LockExpired:
        qDebug().noquote() << " - file is archived and its lock expired on" << until.toString(Qt::TextDate)
                           << ". deleting";
        return true;
    case ArchiveLocks::Locked:
        qDebug().noquote() << " - locked until:" << until.toString(Qt::TextDate) << ". skipping";
        return false;
    // A lock that could not be determined keeps the copy, just as a real lock does, because a
    // deletion cannot be undone by a later answer.
    case ArchiveLocks::Unknown:
        qDebug().noquote() << " - lock unknown. skipping";
        return false;
    }
    // Reached only by a value outside the cases above; it refuses as well.
    return false;
}

QList<Kelm::LocationData> DeleteRules::passingLocations(const QList<Kelm::LocationData> &locations,
                                                        const QString &assetName) const
{
    QList<Kelm::LocationData> result;
    for (const Kelm::LocationData &location : locations) {
        if (passes(location, assetName))
            result << location;
    }
    return result;
}

// One passing copy is enough to name its media space. With one free and one locked copy on space X
// the result still holds X, so a caller that acts on single copies needs passingLocations instead.
QSet<QString> DeleteRules::applyLockRules(const DeletableAsset &asset,
                                          const QList<Kelm::LocationData> &locations) const
{
    QSet<QString> names;
    if (locations.isEmpty())
        return names;
    for (const Kelm::LocationData &location : locations) {
        if (passes(location, asset.name()))
            names.insert(location.mediaSpaceName());
    }
    qDebug().noquote() << "Media space names for" << asset.name() << names.values();
    return names;
}

QSet<QString> DeleteRules::mediaSpaceNames(const DeletableAsset &asset) const
{
    return applyLockRules(asset, asset.locations());
}

// Stops at the first refused copy and names its media space in why, which may be null and is left
// untouched on success. Gone locations are not tested, and an asset with no current copy gives
// true.
bool DeleteRules::mayRemoveRows(const DeletableAsset &asset, QString *why) const
{
    for (const Kelm::LocationData &location : asset.locations()) {
        if (!passes(location, asset.name())) {
            if (why) {
                *why = QStringLiteral("the copy in media space %1 may not be deleted by this user or is locked")
                           .arg(location.mediaSpaceName());
            }
            return false;
        }
    }
    return true;
}

// The pointer leads into the context's own list, so it must not be kept beyond the life of these
// rules. It is null when the user has no media space of that name.
const Kelm::MediaSpaceData *DeleteRules::findSpace(const QString &name) const
{
    for (const Kelm::MediaSpaceData &space : m_context.mediaSpaces) {
        if (space.name() == name)
            return &space;
    }
    return nullptr;
}

QString DeleteRules::serverAddressText(const Kelm::MediaSpaceData &space)
{
    // Only the first server's first address counts; no server and a null address both give the
    // empty text.
    const QList<Util::ServerInfo> &servers = space.credentials().quillmere.servers;
    if (servers.isEmpty())
        return QString();
    const QHostAddress address = servers.first().firstAddress();
    return address.isNull() ? QString() : address.toString();
}

QStringList DeleteRules::serverLocations(const DeletableAsset &asset) const
{
    // In the order of the asset's copies, so that every view lists them alike.
    QStringList addresses;
    for (const Kelm::LocationData &location : asset.locations()) {
        // Each address is kept once, at its first place: copies on spaces with addresses A, B and
        // A give A, B.
        for (const Kelm::MediaSpaceData &space : m_context.mediaSpaces) {
            const QString address = serverAddressText(space);
            if (space.name() == location.mediaSpaceName() && !addresses.contains(address))
                addresses << address;
        }
    }
    qDebug().noquote() << "Server locations of" << asset.name() << addresses;
    return addresses;
}

// Works in two passes, first the distinct media space names, then their distinct types, so two
// spaces of one type give one entry. Gone locations count too, so the result also covers places
// the asset has left. Names that are not among the user's media spaces add nothing.
QStringList DeleteRules::nleTypes(const DeletableAsset &asset) const
{
    QStringList names;
    for (const Kelm::LocationData &location : asset.locations() + asset.goneLocations()) {
        if (!names.contains(location.mediaSpaceName()))
            names << location.mediaSpaceName();
    }
    QStringList types;
    for (const QString &name : names) {
        for (const Kelm::MediaSpaceData &space : m_context.mediaSpaces) {
            if (space.name() != name)
                continue;
            const QString type = Kelm::MediaSpaceData::typeDisplayName(space.mountType(), space.projectType());
            if (!types.contains(type))
                types << type;
        }
    }
    return types;
}

QString DeleteRules::spaceStructureType(const QString &name) const
{
    if (const Kelm::MediaSpaceData *space = findSpace(name))
        return Kelm::MediaSpaceData::structureTypeDisplayName(space->projectType());
    // Only found names are kept: a media space made later in the run is still found.
    // Read on the dialogs' workers too: the database is asked outside the guard.
    static QMutex mutex;
    static QHash<QString, QString> cache;
    {
        QMutexLocker guard(&mutex);
        const auto it = cache.constFind(name);
        if (it != cache.constEnd())
            return it.value();
    }
    const Kelm::MediaSpaceData space = Kelm::MediaSpace::namedSpace(name);
    if (!space.isValid())
        return QString();
    const QString text = Kelm::MediaSpaceData::structureTypeDisplayName(space.projectType());
    // Two threads may both have missed the name and queried it; the later insert then replaces the
    // entry under the same key.
    QMutexLocker guard(&mutex);
    cache.insert(name, text);
    return text;
}

QString DeleteRules::spaceTypeText(const QString &name) const
{
    if (const Kelm::MediaSpaceData *space = findSpace(name))
        return Kelm::MediaSpaceData::typeDisplayName(space->mountType(), space->projectType());
    // For a name outside the user's media spaces the structure type stands in; the text is empty
    // when the database does not find the name either.
    return spaceStructureType(name);
}
