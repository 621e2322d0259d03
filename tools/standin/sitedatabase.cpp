/*
 * Stores site records as JSON rows in MariaDB, answers reads from a copy in memory, and keeps rows
 * for clips and log entries in the quillmere schema. A write through store() or remove() goes to
 * the server, then to the uuid indexes and the copy, all under m_cacheMutex. mirror() carries
 * records out to quillmere, and follow() brings back what was changed there, guided by the marks
 * mirrorClip() leaves. store() does neither, so callers ask for them separately. Statements run on
 * the calling thread's own connection, and prepare() has to have made the tables first.
 */
#include "standin/sitedatabase.h"

#include "util/json.h"

#include <QDebug>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

namespace StandIn {

namespace {

const char *const schemaStatements[] = {
    "CREATE DATABASE IF NOT EXISTS kelm_site",
    "CREATE TABLE IF NOT EXISTS kelm_site.records (collection VARCHAR(64) NOT NULL, id INT NOT NULL, "
    "body LONGTEXT NOT NULL, PRIMARY KEY (collection, id)) ENGINE=InnoDB",
    "CREATE TABLE IF NOT EXISTS kelm_site.next_ids (collection VARCHAR(64) NOT NULL PRIMARY KEY, "
    "next_id INT NOT NULL) ENGINE=InnoDB",
    "CREATE TABLE IF NOT EXISTS kelm_site.settings (name VARCHAR(64) NOT NULL PRIMARY KEY, value TEXT) "
    "ENGINE=InnoDB",
    // The clips whose rows in the asset schema were written whole: only such a
    // clip whose rows are gone was deleted by a client (a write that failed
    // half-way leaves no mark, and its clip is written again at the next start).
    "CREATE TABLE IF NOT EXISTS kelm_site.mirrored_clips (clip_id INT NOT NULL PRIMARY KEY) ENGINE=InnoDB",
};

//! The value under a key path ("asset/uuid") of nested maps.
QVariant valueAt(const QVariantMap &record, const QString &path)
{
    // The loop descends through all keys but the last: for "asset/uuid" it steps into "asset",
    // then "uuid" is looked up there. A missing step becomes an empty map, so the result is an
    // invalid value.
    const QStringList keys = path.split(QLatin1Char('/'));
    QVariantMap map = record;
    for (int i = 0; i + 1 < keys.size(); ++i)
        map = map.value(keys.at(i)).toMap();
    return map.value(keys.last());
}

QVariant orNull(const QVariant &value)
{
    return value.isValid() ? value : QVariant(QVariant::String);
}

} // namespace

// Qt keeps connection names for the whole process, so the random prefix keeps two instances from
// sharing a connection. Nothing is opened until the first statement.
SiteDatabase::SiteDatabase(const Server &server)
    : m_server(server), m_prefix(QStringLiteral("kelm-site-%1-").arg(QUuid::createUuid().toString(QUuid::Id128)))
{
}

SiteDatabase::~SiteDatabase() = default;

QSqlDatabase SiteDatabase::connection()
{
    const QString name = m_prefix + QString::number(quintptr(QThread::currentThreadId()));
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    // A closed connection is opened again under its name, since addDatabase() with a name in use
    // would replace it. A failed open is only logged: the closed connection is returned, and
    // statements on it fail.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(m_server.host);
    db.setPort(m_server.port);
    db.setUserName(m_server.user);
    db.setPassword(m_server.password);
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_RECONNECT=1;MYSQL_OPT_CONNECT_TIMEOUT=5"));
    if (!db.open())
        qWarning() << "SiteDatabase::connection - cannot open the database:" << db.lastError().text();
    return db;
}

// Binds the values to the question marks in order. It does not take m_cacheMutex, so it can be
// called with that lock held. A result handed back stands before its first row: call next() before
// value().
bool SiteDatabase::exec(const QString &statement, const QVariantList &values, QSqlQuery *result)
{
    QSqlQuery query(connection());
    if (!query.prepare(statement)) {
        qWarning() << "SiteDatabase::exec - cannot prepare:" << query.lastError().text();
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning() << "SiteDatabase::exec - failed:" << query.lastError().text();
        return false;
    }
    if (result)
        *result = query;
    return true;
}

bool SiteDatabase::prepare(QString *error)
{
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    for (const char *statement : schemaStatements) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(statement))) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

bool SiteDatabase::ensureLocalSite(const QString &name)
{
    QSqlQuery query;
    if (!exec(QStringLiteral("SELECT COUNT(*) FROM quillmere.sites WHERE is_local = 1"), {}, &query) || !query.next())
        return false;
    if (query.value(0).toInt() > 0)
        return true;
    return exec(QStringLiteral("INSERT INTO quillmere.sites (uuid, name, label, hostname, is_local, connected) "
                               "VALUES (?, ?, ?, ?, 1, 1)"),
                { QUuid::createUuid().toString(), name, name, QStringLiteral("127.0.0.1") });
}

// LAST_INSERT_ID(n) makes n the number that SELECT LAST_INSERT_ID() then returns on the same
// connection. The first call for a collection stores and returns 1; the second finds the row,
// stores 1 + 1 and returns 2. Threads have separate connections, so they do not see each other's
// number. A failure gives -1.
int SiteDatabase::nextId(const QString &collection)
{
    QSqlQuery query;
    if (!exec(QStringLiteral("INSERT INTO kelm_site.next_ids (collection, next_id) VALUES (?, LAST_INSERT_ID(1)) "
                             "ON DUPLICATE KEY UPDATE next_id = LAST_INSERT_ID(next_id + 1)"),
              { collection })
        || !exec(QStringLiteral("SELECT LAST_INSERT_ID()"), {}, &query) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Loads a collection at its first use and returns a pointer into m_cache, to be used only under
// the lock. A failed read returns null and caches nothing, so the next call tries again; an empty
// collection is cached as an empty map.
QMap<int, QVariantMap> *SiteDatabase::cached(const QString &collection)
{
    auto it = m_cache.find(collection);
    if (it != m_cache.end())
        return &it.value();
    QSqlQuery query;
    if (!exec(QStringLiteral("SELECT id, body FROM kelm_site.records WHERE collection = ?"), { collection }, &query))
        return nullptr;
    QMap<int, QVariantMap> records;
    while (query.next())
        records.insert(query.value(0).toInt(), Util::JSON::toVariant(query.value(1).toString().toUtf8()).toMap());
    return &m_cache.insert(collection, records).value();
}

// Has to run before the cached record is replaced, since callers take the former state from there.
// A collection without an index is skipped: idByUuid() builds one from the current records when
// asked.
void SiteDatabase::reindex(const QString &collection, int id, const QVariantMap &before, const QVariantMap &after)
{
    const auto indexes = m_uuids.find(collection);
    if (indexes == m_uuids.end())
        return;
    for (auto it = indexes->begin(); it != indexes->end(); ++it) {
        const QUuid was(valueAt(before, it.key()).toString());
        const QUuid now(valueAt(after, it.key()).toString());
        if (was == now)
            continue;
        // The entry goes only when it names this record. If records 3 and 7 share a uuid and 3 is
        // listed, a change of 7 leaves the entry alone.
        if (!was.isNull() && it->value(was, -1) == id)
            it->remove(was);
        if (!now.isNull())
            it->insert(now, id);
    }
}

int SiteDatabase::idByUuid(const QString &collection, const QString &key, const QUuid &uuid)
{
    if (uuid.isNull())
        return -1;
    QMutexLocker lock(&m_cacheMutex);
    QHash<QString, QHash<QUuid, int>> &indexes = m_uuids[collection];
    auto index = indexes.find(key);
    if (index == indexes.end()) {
        const QMap<int, QVariantMap> *records = cached(collection);
        if (!records) {
            indexes.remove(key);
            return -1;
        }
        QHash<QUuid, int> made;
        // Records kept before uuids were checked may share one: the first holds it.
        for (auto it = records->constEnd(); it != records->constBegin();) {
            // Goes from the highest id down, and insert() overwrites: with 3 and 7 sharing a uuid,
            // 7 is put in first and 3 then takes its place.
            --it;
            const QUuid held(valueAt(it.value(), key).toString());
            if (!held.isNull())
                made.insert(held, it.key());
        }
        index = indexes.insert(key, made);
    }
    return index->value(uuid, -1);
}

bool SiteDatabase::store(const QString &collection, int id, const QVariantMap &record)
{
    {
        // One lock spans the server write and the change in memory, so two threads storing the
        // same record leave both with the same winner. When the write fails, memory is not
        // touched.
        QMutexLocker lock(&m_cacheMutex);
        if (!exec(QStringLiteral("REPLACE INTO kelm_site.records (collection, id, body) VALUES (?, ?, ?)"),
                  { collection, id, QString::fromUtf8(Util::JSON::toJson(record)) }))
            return false;
        if (QMap<int, QVariantMap> *records = cached(collection)) {
            reindex(collection, id, records->value(id), record);
            records->insert(id, record);
        }
    }
    // Stays outside the block above: usersChanged() takes the mutex itself, and a QMutex is not
    // recursive by default.
    usersChanged(collection);
    return true;
}

void SiteDatabase::setUsersChanged(std::function<void()> changed)
{
    QMutexLocker lock(&m_cacheMutex);
    m_usersChanged = std::move(changed);
}

void SiteDatabase::usersChanged(const QString &collection)
{
    if (collection != QLatin1String("users"))
        return;
    // The callback is copied under the lock and called without it, so it can read or store records
    // without blocking itself.
    std::function<void()> changed;
    {
        QMutexLocker lock(&m_cacheMutex);
        changed = m_usersChanged;
    }
    if (changed)
        changed();
}

bool SiteDatabase::execText(const QString &statement)
{
    QSqlQuery query(connection());
    // The statement may carry a password: only the server's answer is told.
    if (!query.exec(statement)) {
        qWarning() << "SiteDatabase::execText - failed:" << query.lastError().text();
        return false;
    }
    return true;
}

QVariantMap SiteDatabase::read(const QString &collection, int id)
{
    QMutexLocker lock(&m_cacheMutex);
    const QMap<int, QVariantMap> *records = cached(collection);
    return records ? records->value(id) : QVariantMap();
}

// Returns copies in ascending id order, the order of the QMap. A failed load looks the same as an
// empty collection.
QList<QVariantMap> SiteDatabase::all(const QString &collection)
{
    QMutexLocker lock(&m_cacheMutex);
    const QMap<int, QVariantMap> *records = cached(collection);
    return records ? records->values() : QList<QVariantMap>();
}

bool SiteDatabase::remove(const QString &collection, int id)
{
    {
        QMutexLocker lock(&m_cacheMutex);
        QSqlQuery query;
        // An id without a row counts as a failure: the method returns before memory is changed or
        // the callback is called.
        if (!exec(QStringLiteral("DELETE FROM kelm_site.records WHERE collection = ? AND id = ?"), { collection, id },
                  &query)
            || query.numRowsAffected() < 1)
            return false;
        if (QMap<int, QVariantMap> *records = cached(collection)) {
            reindex(collection, id, records->value(id), {});
            records->remove(id);
        }
    }
    usersChanged(collection);
    return true;
}

// Clears the clip's rows, writes them anew and sets the mark in mirrored_clips last. There is no
// transaction; the mark is what tells a whole write from a partial one. Later steps still run
// after a failure, because each call stands before "&& ok", but the result stays false. Ids below
// 1 are refused before anything is deleted.
bool SiteDatabase::mirrorClip(const QVariantMap &clip)
{
    const int clipId = clip.value(QStringLiteral("clip_id")).toInt();
    const QVariantMap asset = clip.value(QStringLiteral("asset")).toMap();
    const int assetId = asset.value(QStringLiteral("asset_id")).toInt();
    if (clipId < 1 || assetId < 1)
        return false;
    const QVariantMap metadata = clip.value(QStringLiteral("metadata")).toMap();
    const QDateTime modified = QDateTime::fromString(asset.value(QStringLiteral("last_modified")).toString(),
                                                     Qt::ISODate);
    bool ok = removeClipRows(clipId);
    ok = exec(QStringLiteral("REPLACE INTO quillmere.assets (asset_id, asset_type, comments, thumbnail, uuid, "
                             "last_modified, revision) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              { assetId, 1, orNull(asset.value(QStringLiteral("comment"))),
                orNull(asset.value(QStringLiteral("thumbnail"))), orNull(asset.value(QStringLiteral("uuid"))),
                modified.isValid() ? QVariant(modified) : QVariant(QVariant::DateTime),
                asset.value(QStringLiteral("revision"), 1) })
        && ok;
    ok = exec(QStringLiteral("REPLACE INTO quillmere.clip_meta_data (clip_meta_id, clipname) VALUES (?, ?)"),
              { clipId, orNull(metadata.value(QStringLiteral("clip_name"))) })
        && ok;
    ok = exec(QStringLiteral("REPLACE INTO quillmere.clips (clip_id, asset_id, clip_meta_id) VALUES (?, ?, ?)"),
              { clipId, assetId, clipId })
        && ok;
    // The clip's capture, where the client finds a capture's clips by SQL. Sites
    // seeded before the record had "capture" kept the id among the metadata.
    int captureId = clip.value(QStringLiteral("capture")).toMap().value(QStringLiteral("capture_id")).toInt();
    if (captureId < 1)
        captureId = metadata.value(QStringLiteral("capture_id")).toInt();
    if (captureId > 0) {
        // A capture a client made (a merge of clips) has a chunk group of its
        // own numbering, which the record names.
        const QVariantMap capture = clip.value(QStringLiteral("capture")).toMap();
        const int groupId = capture.value(QStringLiteral("chunk_group_id")).toInt();
        const int index = qMax(0, capture.value(QStringLiteral("chunk_group_index")).toInt());
        // Capture 12 without a group gives chain 12 and group 12; with chunk_group_id 40 it gives
        // chain 12 and group 40. Both are made before the link. A plain INSERT is enough, as
        // removeClipRows() has cleared the clip's former links.
        ok = (groupId > 0 ? ensureChunkGroup(captureId, groupId) : ensureCapture(captureId))
            && exec(QStringLiteral("INSERT INTO quillmere.link_chunk_groups_files (chunk_group_id, clip_id, chunk_index) "
                                   "VALUES (?, ?, ?)"),
                    { groupId > 0 ? groupId : captureId, clipId, index })
            && ok;
    }
    static const struct
    {
        const char *key;
        const char *table;
    } essences[] = { { "video", "video_essence" }, { "audio", "audio_essence" } };
    for (const auto &essence : essences) {
        for (const QVariant &item : clip.value(QLatin1String(essence.key)).toList()) {
            // An essence names its file by id, with the file's record inside its locations.
            const QVariantMap file =
                item.toMap().value(QStringLiteral("file")).toMap().value(QStringLiteral("file")).toMap();
            const int fileId = item.toMap().value(QStringLiteral("file_id")).toInt();
            if (fileId < 1)
                continue;
            // A second essence of the same file may carry no copy of its record:
            // it names the file without replacing what the first one wrote.
            const bool described = !file.isEmpty();
            // If the video names file 5 with its record, REPLACE writes the size and hash; if the
            // audio then names file 5 without it, INSERT IGNORE leaves that row alone. Where there
            // is no row yet, one is made with size 0 and no hash.
            ok = exec(QStringLiteral("%1 INTO quillmere.files (file_id, asset_id, type, filesize, hash) "
                                     "VALUES (?, ?, ?, ?, ?)")
                          .arg(described ? QLatin1String("REPLACE") : QLatin1String("INSERT IGNORE")),
                      { fileId, assetId, orNull(file.value(QStringLiteral("type"))),
                        file.value(QStringLiteral("filesize"), 0).toLongLong(),
                        orNull(file.value(QStringLiteral("hash"))) })
                && ok;
            ok = exec(QStringLiteral("INSERT INTO quillmere.%1 (clip_id, file_id) VALUES (?, ?)")
                          .arg(QLatin1String(essence.table)),
                      { clipId, fileId })
                && ok;
        }
    }
    // Marked only when every row went in. follow() takes a mark without a clip row for a deletion,
    // so marking a failed write could cost the site its record.
    if (ok)
        ok = exec(QStringLiteral("INSERT IGNORE INTO kelm_site.mirrored_clips (clip_id) VALUES (?)"), { clipId });
    return ok;
}

// The order matters: files and assets are found through the clip's row, so that row goes last. The
// mark goes first, so that follow() does not take the missing rows for a client's deletion.
// Deleting nothing counts as success. Chains and chunk groups stay, as other clips may be linked
// to them.
bool SiteDatabase::removeClipRows(int clipId)
{
    bool ok = exec(QStringLiteral("DELETE FROM kelm_site.mirrored_clips WHERE clip_id = ?"), { clipId });
    ok = exec(QStringLiteral("DELETE FROM quillmere.video_essence WHERE clip_id = ?"), { clipId }) && ok;
    ok = exec(QStringLiteral("DELETE FROM quillmere.link_chunk_groups_files WHERE clip_id = ?"), { clipId }) && ok;
    ok = exec(QStringLiteral("DELETE FROM quillmere.audio_essence WHERE clip_id = ?"), { clipId }) && ok;
    ok = exec(QStringLiteral("DELETE FROM quillmere.files WHERE asset_id IN "
                             "(SELECT asset_id FROM quillmere.clips WHERE clip_id = ?)"),
              { clipId })
        && ok;
    ok = exec(QStringLiteral("DELETE FROM quillmere.assets WHERE asset_id IN "
                             "(SELECT asset_id FROM quillmere.clips WHERE clip_id = ?)"),
              { clipId })
        && ok;
    ok = exec(QStringLiteral("DELETE FROM quillmere.clip_meta_data WHERE clip_meta_id = ?"), { clipId }) && ok;
    ok = exec(QStringLiteral("DELETE FROM quillmere.clips WHERE clip_id = ?"), { clipId }) && ok;
    return ok;
}

bool SiteDatabase::ensureCapture(int captureId)
{
    return ensureChunkGroup(captureId, captureId);
}

// Calling again with the same pair adds no second link: it is inserted only where the pair is
// missing, which is why the two ids are bound twice. The first failure stops the rest, so no link
// is made to a chain or group that failed.
bool SiteDatabase::ensureChunkGroup(int captureId, int chunkGroupId)
{
    return exec(QStringLiteral("INSERT IGNORE INTO quillmere.chains (chain_id) VALUES (?)"), { captureId })
        && exec(QStringLiteral("INSERT IGNORE INTO quillmere.chunk_groups (chunk_group_id) VALUES (?)"), { chunkGroupId })
        && exec(QStringLiteral("INSERT INTO quillmere.link_chains_groups (chain_id, chunk_group_id) SELECT ?, ? "
                               "FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM quillmere.link_chains_groups "
                               "WHERE chain_id = ? AND chunk_group_id = ?)"),
                { captureId, chunkGroupId, captureId, chunkGroupId });
}

bool SiteDatabase::mirrorLogEntry(const QVariantMap &entry)
{
    const int id = entry.value(QStringLiteral("log_entry_id")).toInt();
    const int captureId = entry.value(QStringLiteral("capture_id")).toInt();
    if (id < 1)
        return false;
    // An entry without a capture has no row: the client reads entries by capture.
    if (captureId < 1)
        return removeLogEntryRow(id);
    // Cuts a text to the given number of UTF-16 units. An absent field becomes NULL, while an
    // empty one stays an empty text.
    auto text = [&entry](const char *key, int length) {
        const QVariant value = entry.value(QLatin1String(key));
        return value.isValid() ? QVariant(value.toString().left(length)) : QVariant(QVariant::String);
    };
    return ensureCapture(captureId)
        && exec(QStringLiteral("REPLACE INTO quillmere.logging (entry_id, chain_id, source, thumbnail, in_time, "
                               "out_time, comment, name) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                { id, captureId, text("source", 64), text("thumbnail", 255), text("in_time", 64),
                  text("out_time", 64), orNull(entry.value(QStringLiteral("comment"))), text("name", 255) });
}

bool SiteDatabase::removeLogEntryRow(int logEntryId)
{
    return exec(QStringLiteral("DELETE FROM quillmere.logging WHERE entry_id = ?"), { logEntryId });
}

bool SiteDatabase::mirror(const QString &collection, const QVariantMap &record)
{
    if (collection == QLatin1String("clips"))
        return mirrorClip(record);
    if (collection == QLatin1String("log_entries"))
        return mirrorLogEntry(record);
    return true;
}

bool SiteDatabase::removeMirror(const QString &collection, int id)
{
    if (collection == QLatin1String("clips"))
        return removeClipRows(id);
    if (collection == QLatin1String("log_entries"))
        return removeLogEntryRow(id);
    return true;
}

bool SiteDatabase::mirrorAll()
{
    bool ok = true;
    // Clips first: their captures are the chains the entries name.
    for (const char *collection : { "clips", "log_entries" }) {
        // all() returns copies, so the cache lock is free while rows are written. A record that
        // fails does not stop the others.
        for (const QVariantMap &record : all(QLatin1String(collection)))
            ok = mirror(QLatin1String(collection), record) && ok;
    }
    return ok;
}

QList<int> SiteDatabase::followAssetSchema(bool *ok)
{
    return follow(Every, Every, ok);
}

bool SiteDatabase::followRecord(const QString &collection, int id)
{
    bool ok = true;
    // The test for id > 0 keeps an invalid id from being read as a constant: -1 is Every and would
    // go through the whole site. Other collections have nothing to follow and report success.
    if (id > 0 && collection == QLatin1String("clips"))
        follow(id, None, &ok);
    else if (id > 0 && collection == QLatin1String("log_entries"))
        follow(None, id, &ok);
    return ok;
}

// Works in two halves. First it reads, without the cache lock, the marked clips whose row is gone,
// the capture place of linked clips and the chain of log entries; a failed read returns with ok
// still false. Then, under the lock, it removes the gone clips and writes the differing fields
// into the records. A failed write does not stop the others but makes ok false.
QList<int> SiteDatabase::follow(int clipId, int entryId, bool *ok)
{
    if (ok)
        *ok = false;
    // One record's rows are read by its id; every record's by one read of each
    // table. Read whole first: a schema read half does not change a record.
    const auto scoped = [](const QString &statement, const char *column, int id, QVariantList *values) {
        // The condition is added with AND, so each statement needs a WHERE, if only WHERE 1 = 1.
        // For clip 7 the text gains " AND l.clip_id = ?" and 7 joins the values. exec() takes that
        // list by reference, so it sees an id appended while its arguments are being built.
        if (id == Every)
            return statement;
        values->append(id);
        return statement + QStringLiteral(" AND %1 = ?").arg(QLatin1String(column));
    };
    QSqlQuery query;
    QList<int> gone;
    QVariantList values;
    if (clipId != None) {
        if (!exec(scoped(QStringLiteral("SELECT m.clip_id FROM kelm_site.mirrored_clips m LEFT JOIN quillmere.clips c "
                                        "ON c.clip_id = m.clip_id WHERE c.clip_id IS NULL"),
                         "m.clip_id", clipId, &values),
                  values, &query))
            return {};
        while (query.next())
            gone.append(query.value(0).toInt());
    }
    struct Place
    {
        int chain = -1;
        int group = -1;
        int index = -1;
    };
    QHash<int, Place> places;
    // A clip linked twice (a client's merge that left it in its old capture too)
    // is taken to be in the newer capture, the one a client made last.
    values.clear();
    if (clipId != None) {
        if (!exec(scoped(QStringLiteral("SELECT l.clip_id, g.chain_id, l.chunk_group_id, l.chunk_index FROM "
                                        "quillmere.link_chunk_groups_files l JOIN quillmere.link_chains_groups g ON "
                                        "g.chunk_group_id = l.chunk_group_id WHERE 1 = 1"),
                         "l.clip_id", clipId, &values)
                      + QStringLiteral(" ORDER BY g.chain_id"),
                  values, &query))
            return {};
        // Rows come by rising chain id and insert() overwrites, so the highest wins: a clip in
        // chains 12 and 30 is placed in 30.
        while (query.next())
            places.insert(query.value(0).toInt(),
                          Place{ query.value(1).toInt(), query.value(2).toInt(), query.value(3).toInt() });
    }
    QHash<int, int> entryChains;
    // Emptied before the next statement, or the id of the former one would be bound as well.
    values.clear();
    if (entryId != None) {
        if (!exec(scoped(QStringLiteral("SELECT entry_id, chain_id FROM quillmere.logging WHERE 1 = 1"), "entry_id",
                         entryId, &values),
                  values, &query))
            return {};
        while (query.next())
            entryChains.insert(query.value(0).toInt(), query.value(1).toInt());
    }

    bool stored = true;
    QList<int> removed;
    QMutexLocker lock(&m_cacheMutex);
    QMap<int, QVariantMap> *clips = cached(QStringLiteral("clips"));
    QMap<int, QVariantMap> *entries = cached(QStringLiteral("log_entries"));
    if (!clips || !entries)
        return {};
    // Repeats the steps of store(), which cannot be called here because it would lock the mutex a
    // second time.
    auto keep = [&](const QString &collection, QMap<int, QVariantMap> *records, int id, const QVariantMap &record) {
        if (!exec(QStringLiteral("REPLACE INTO kelm_site.records (collection, id, body) VALUES (?, ?, ?)"),
                  { collection, id, QString::fromUtf8(Util::JSON::toJson(record)) })) {
            stored = false;
            return;
        }
        reindex(collection, id, records->value(id), record);
        records->insert(id, record);
    };
    for (int goneId : qAsConst(gone)) {
        // The mark goes after the record. If deleting the mark fails, the clip stays in memory and
        // the mark still names it, so the next run finds it again, and deleting the row already
        // gone succeeds. The other order could lose the only sign of the deletion.
        if (exec(QStringLiteral("DELETE FROM kelm_site.records WHERE collection = 'clips' AND id = ?"), { goneId })
            && exec(QStringLiteral("DELETE FROM kelm_site.mirrored_clips WHERE clip_id = ?"), { goneId })) {
            reindex(QStringLiteral("clips"), goneId, clips->value(goneId), {});
            if (clips->remove(goneId) > 0)
                removed.append(goneId);
        } else {
            stored = false;
        }
    }
    // The records followed: every one, or the one named.
    const auto followed = [](QMap<int, QVariantMap> *records, int id) {
        // Copies are returned, so the map is not walked while keep() changes it. An id without a
        // record gives an empty list; otherwise a clip removed above could be written back nearly
        // empty.
        QList<QPair<int, QVariantMap>> list;
        if (id == Every) {
            for (auto it = records->constBegin(); it != records->constEnd(); ++it)
                list.append({ it.key(), it.value() });
        } else if (id != None && records->contains(id)) {
            list.append({ id, records->value(id) });
        }
        return list;
    };
    QList<QPair<int, QVariantMap>> changedClips;
    for (const auto &item : followed(clips, clipId)) {
        QVariantMap record = item.second;
        bool changed = false;
        // The clip's metadata row is numbered by the clip (see mirrorClip); the
        // clients find a live clip by it when its metadata changes elsewhere.
        QVariantMap metadata = record.value(QStringLiteral("metadata")).toMap();
        // A missing number reads as 0, so clip 7 without one gets metadata_id 7. Once that is
        // stored, the next run finds nothing to change here.
        if (metadata.value(QStringLiteral("metadata_id")).toInt() < 1) {
            metadata.insert(QStringLiteral("metadata_id"), item.first);
            record.insert(QStringLiteral("metadata"), metadata);
            changed = true;
        }
        const auto place = places.constFind(item.first);
        if (place != places.constEnd()) {
            QVariantMap capture = record.value(QStringLiteral("capture")).toMap();
            // A missing field counts as -1 and so differs from the place read. A record with only
            // capture_id 12 gives {12, -1, -1}; against {12, 12, 0} it is rewritten with all three
            // fields.
            const Place now{ capture.value(QStringLiteral("capture_id"), -1).toInt(),
                             capture.value(QStringLiteral("chunk_group_id"), -1).toInt(),
                             capture.value(QStringLiteral("chunk_group_index"), -1).toInt() };
            if (now.chain != place->chain || now.group != place->group || now.index != place->index) {
                capture.insert(QStringLiteral("capture_id"), place->chain);
                capture.insert(QStringLiteral("chunk_group_id"), place->group);
                capture.insert(QStringLiteral("chunk_group_index"), place->index);
                record.insert(QStringLiteral("capture"), capture);
                changed = true;
            }
        }
        if (changed)
            changedClips.append({ item.first, record });
    }
    for (const auto &change : qAsConst(changedClips))
        keep(QStringLiteral("clips"), clips, change.first, change.second);
    QList<QPair<int, QVariantMap>> changedEntries;
    for (const auto &item : followed(entries, entryId)) {
        const auto chain = entryChains.constFind(item.first);
        // An entry without a row in logging keeps the capture it names, and one that already
        // agrees costs no write.
        if (chain == entryChains.constEnd() || item.second.value(QStringLiteral("capture_id")).toInt() == chain.value())
            continue;
        QVariantMap record = item.second;
        record.insert(QStringLiteral("capture_id"), chain.value());
        changedEntries.append({ item.first, record });
    }
    for (const auto &change : qAsConst(changedEntries))
        keep(QStringLiteral("log_entries"), entries, change.first, change.second);
    // The reads have succeeded by now, so false means that a write failed. Clips in the returned
    // list are removed even then.
    if (ok)
        *ok = stored;
    return removed;
}

bool SiteDatabase::mirrorMediaSpace(const QUuid &uuid, const QString &name, const QString &description)
{
    return exec(QStringLiteral("REPLACE INTO quillmere.media_spaces (media_space_id, uuid, media_space_name, "
                               "media_space_type, media_space_content_type, created, browse, description) "
                               "VALUES (1, ?, ?, 'smb', 'managed', ?, 1, ?)"),
                { uuid.toString(QUuid::WithBraces), name.toUtf8(), QDateTime::currentDateTimeUtc(),
                  description.toUtf8() });
}

bool SiteDatabase::offerMediaSpace(const QString &user, const QString &name)
{
    // The client keeps its settings per user in this form: a text as JSON.
    static const QString key = QStringLiteral("mediabrowser/mediaspace");
    // The user and key rows come first because the last statement looks up their ids by name. With
    // either missing, its SELECT would give no row and exec() would still report success. An
    // existing value is left by INSERT IGNORE.
    return exec(QStringLiteral("INSERT IGNORE INTO settings.users (user) VALUES (?)"), { user })
        && exec(QStringLiteral("INSERT IGNORE INTO settings.settings_keys (keystring) VALUES (?)"), { key })
        && exec(QStringLiteral("INSERT IGNORE INTO settings.settings_values (user_id, key_id, setting_value) "
                               "SELECT u.user_id, k.key_id, ? FROM settings.users u, settings.settings_keys k "
                               "WHERE u.user = ? AND k.keystring = ?"),
                { Util::JSON::toJson(name), user, key });
}

// A name without a row and a failed read both give an empty text; only the latter logs a warning.
QString SiteDatabase::setting(const QString &name)
{
    QSqlQuery query;
    if (!exec(QStringLiteral("SELECT value FROM kelm_site.settings WHERE name = ?"), { name }, &query)
        || !query.next())
        return QString();
    return query.value(0).toString();
}

bool SiteDatabase::setSetting(const QString &name, const QString &value)
{
    return exec(QStringLiteral("REPLACE INTO kelm_site.settings (name, value) VALUES (?, ?)"), { name, value });
}

} // namespace StandIn
