#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class QSqlDatabase;
class QSqlQuery;

namespace StandIn {

//! The site's storage in the run's MariaDB server. Records the REST side serves
//! are kept as JSON text per collection in the site's own schema; clips, their
//! assets and files are written into the client's asset schema as well, so that
//! what the client reads by SQL and by REST agrees. Every thread that calls gets
//! a connection of its own.
class SiteDatabase
{
public:
    struct Server
    {
        QString host;
        int port = 3306;
        QString user;
        QString password;
    };

    explicit SiteDatabase(const Server &server);
    ~SiteDatabase();
    SiteDatabase(const SiteDatabase &) = delete;
    SiteDatabase &operator=(const SiteDatabase &) = delete;

    //! Creates the site's schema where it is missing; false (with \a error) when
    //! the server cannot be reached.
    bool prepare(QString *error);

    //! A new id of a collection (ids start at 1 and are never reused).
    int nextId(const QString &collection);
    bool store(const QString &collection, int id, const QVariantMap &record);
    //! The record, or an empty map when there is none.
    QVariantMap read(const QString &collection, int id);
    QList<QVariantMap> all(const QString &collection);
    bool remove(const QString &collection, int id);
    //! The id of the record of \a collection whose \a key holds \a uuid, or -1.
    //! A key inside a nested map is named by its path ("asset/uuid"); uuids
    //! compare as uuids (braces and case aside). Answered from an index kept
    //! with the records, so that a lookup costs the same on a large site.
    int idByUuid(const QString &collection, const QString &key, const QUuid &uuid);

    //! The clip's rows in the asset schema (asset, clip, name, files, essences,
    //! and its place in its capture).
    bool mirrorClip(const QVariantMap &clip);
    bool removeClipRows(int clipId);
    //! The log entry's row in the asset schema, where the client counts and moves
    //! a capture's entries.
    bool mirrorLogEntry(const QVariantMap &entry);
    bool removeLogEntryRow(int logEntryId);
    //! The rows of a record of a collection the asset schema mirrors (clips, log
    //! entries); true for the other collections, which live in the site's schema only.
    bool mirror(const QString &collection, const QVariantMap &record);
    bool removeMirror(const QString &collection, int id);
    //! Writes the asset schema's rows of every stored clip and log entry again:
    //! a site kept from a run before the log entries were mirrored gets them.
    bool mirrorAll();
    //! Takes into the site's records what clients changed in the asset schema by
    //! SQL, where the client keeps captures and deletes metadata: a clip whose
    //! rows a client removed is removed, a clip moved to another capture (and
    //! each log entry moved with it) names its new one, and a clip's metadata
    //! names its row. The ids of the clips removed; false in \a ok when the
    //! schema could not be read (nothing is changed then).
    QList<int> followAssetSchema(bool *ok = nullptr);
    //! As followAssetSchema, for one clip or log entry: what a request on that
    //! record needs, read by its id (a site's size does not add to its cost).
    //! False when the schema could not be read or the record not be stored.
    bool followRecord(const QString &collection, int id);

    //! The site's media space as the client reads it by SQL, where it looks a
    //! stored choice up by name.
    bool mirrorMediaSpace(const QUuid &uuid, const QString &name, const QString &description);
    //! Makes the media space called \a name the first one \a user's client shows,
    //! unless the user has chosen one already.
    bool offerMediaSpace(const QString &user, const QString &name);

    //! Names the site in the client's asset schema (its local site), with a uuid
    //! made when the site is: a site made anew at the same address has another
    //! one, which is how the client tells its records from the former site's.
    bool ensureLocalSite(const QString &name);

    QString setting(const QString &name);
    bool setSetting(const QString &name, const QString &value);

    //! Called after a user's record was stored or removed (the rights it gives may
    //! have changed), on the thread that changed it.
    void setUsersChanged(std::function<void()> changed);
    //! Runs one statement as text, unprepared (a statement that makes accounts or
    //! triggers); false on failure, with a warning that does not repeat it.
    bool execText(const QString &statement);

    //! Runs one statement with bound values; false (with a warning) on failure.
    bool exec(const QString &statement, const QVariantList &values = {}, QSqlQuery *result = nullptr);

private:
    QSqlDatabase connection();
    //! The capture's chain with its one chunk group (both numbered by the capture's id).
    bool ensureCapture(int captureId);
    //! The chain linked to the chunk group, both made where missing.
    bool ensureChunkGroup(int captureId, int chunkGroupId);
    //! The collection's records by id, read from the server once; the caller
    //! holds m_cacheMutex.
    QMap<int, QVariantMap> *cached(const QString &collection);
    //! followAssetSchema for the clips and log entries named: Every, None or an id.
    enum : int { Every = -1, None = 0 };
    QList<int> follow(int clipId, int entryId, bool *ok);
    //! Keeps the uuid indexes of the collection right for a record that was
    //! \a before and is \a after (empty: none); the caller holds m_cacheMutex.
    void reindex(const QString &collection, int id, const QVariantMap &before, const QVariantMap &after);

    void usersChanged(const QString &collection);

    Server m_server;
    QString m_prefix;
    std::function<void()> m_usersChanged;
    // This process is the only writer of the records: reads are answered from
    // memory, every change goes to the server first.
    QMutex m_cacheMutex;
    QHash<QString, QMap<int, QVariantMap>> m_cache;
    // Per collection and key path: the id of the record holding each uuid.
    QHash<QString, QHash<QString, QHash<QUuid, int>>> m_uuids;
};

} // namespace StandIn
