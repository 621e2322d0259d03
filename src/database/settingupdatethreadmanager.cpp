#include "database/settingupdatethreadmanager.h"

#include "database/connection.h"
#include "database/databaseutil.h"
#include "database/secretvalue.h"
#include "database/settingsstore.h"
#include "util/backgroundwork.h"
#include "util/formerfile.h"
#include "util/json.h"
#include "util/retrydelay.h"
#include "util/stoprequest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace Kelm {

namespace {

const QString schema = QStringLiteral("settings");

// Id caches shared by every store of the process (two stores may pass at once).
struct IdCaches
{
    QMutex lock;
    QHash<QString, int> keyIds;
    QHash<int, QString> keyTexts;
    QHash<QString, int> userIds;
};

IdCaches &caches()
{
    static IdCaches c;
    return c;
}

// Looks a name up in its table and adds it when it is missing. Another client
// may add the same name at the same moment: a failed insert looks it up again.
int idForName(const QString &select, const QString &insert, const QString &name)
{
    int id = DatabaseUtil::selectSingleInt(select, schema, {name});
    if (DatabaseUtil::isValidId(id))
        return id;
    if (DatabaseUtil::executeInsert(insert, schema, {name}, &id) && DatabaseUtil::isValidId(id))
        return id;
    id = DatabaseUtil::selectSingleInt(select, schema, {name});
    return DatabaseUtil::isValidId(id) ? id : -1;
}

int keyIdFor(const QString &key, bool add)
{
    IdCaches &c = caches();
    {
        QMutexLocker locker(&c.lock);
        const auto it = c.keyIds.constFind(key);
        if (it != c.keyIds.cend())
            return it.value();
    }
    const QString select = QStringLiteral("SELECT key_id FROM settings.settings_keys WHERE( keystring=? )");
    const int id = add ? idForName(select, QStringLiteral("INSERT INTO settings.settings_keys ( keystring ) VALUES( ? )"), key)
                       : DatabaseUtil::selectSingleInt(select, schema, {key});
    if (DatabaseUtil::isValidId(id)) {
        QMutexLocker locker(&c.lock);
        c.keyIds.insert(key, id);
        c.keyTexts.insert(id, key);
        return id;
    }
    return -1;
}

QString keyTextFor(int keyId)
{
    IdCaches &c = caches();
    {
        QMutexLocker locker(&c.lock);
        const auto it = c.keyTexts.constFind(keyId);
        if (it != c.keyTexts.cend())
            return it.value();
    }
    const QString text = DatabaseUtil::selectSingleResult(
        QStringLiteral("SELECT keystring FROM settings.settings_keys WHERE( key_id=? )"), schema, {keyId});
    if (!text.isEmpty()) {
        QMutexLocker locker(&c.lock);
        c.keyIds.insert(text, keyId);
        c.keyTexts.insert(keyId, text);
    }
    return text;
}

int userIdFor(const QString &user)
{
    IdCaches &c = caches();
    {
        QMutexLocker locker(&c.lock);
        const auto it = c.userIds.constFind(user);
        if (it != c.userIds.cend())
            return it.value();
    }
    const int id = idForName(QStringLiteral("SELECT user_id FROM settings.users WHERE( user=? )"),
                             QStringLiteral("INSERT INTO settings.users ( user ) VALUES( ? )"), user);
    if (DatabaseUtil::isValidId(id)) {
        QMutexLocker locker(&c.lock);
        c.userIds.insert(user, id);
    }
    return id;
}

// A pass tries a statement again only while the server is there (a lock that
// timed out): a server that went away is tried by the next pass, ten seconds on,
// rather than through the back-off pauses. A pass on the GUI thread (the sync
// when the program quits) tries nothing again: the window would hang meanwhile.
class PassAttempts
{
public:
    PassAttempts() : m_connection(Database::Connection::get(schema)), m_retry(m_connection->retry())
    {
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            m_connection->setRetry(false);
        Database::Connection *connection = m_connection;
        m_connection->setRetryWait([connection](quint32 retry) {
            if (!connection->isOpen())
                return false;
            return Util::sleepBeforeRetry(retry);
        });
    }
    ~PassAttempts()
    {
        m_connection->setRetry(m_retry);
        m_connection->setRetryWait({});
    }
    PassAttempts(const PassAttempts &) = delete;
    PassAttempts &operator=(const PassAttempts &) = delete;

private:
    Database::Connection *m_connection;
    bool m_retry;
};

} // namespace

SettingUpdateThreadManager::SettingUpdateThreadManager(int intervalMs, QObject *parent)
    : QThread(parent), m_intervalMs(intervalMs)
{
}

SettingUpdateThreadManager::~SettingUpdateThreadManager()
{
    qDebug() << "SettingUpdateThreadManager >> DTOR";
    shutdownCache();
    quit();
    wait();
    qDebug() << "SettingUpdateThreadManager << DTOR";
    if (isRunning() || !isFinished())
        qDebug() << "\nSettingUpdateThreadManager - not shutdown";
    qDeleteAll(m_entries);
}

void SettingUpdateThreadManager::handUser(const QString &user)
{
    {
        QMutexLocker locker(&m_listLock);
        if (user == m_user)
            return;
        if (!isRunning() && !isFinished()) {
            m_user = user;
            {
                QMutexLocker load(&m_loadLock);
                m_isLoaded = false;
            }
            // A pass left running when the store was let go (its server did not
            // answer) may still be inside the database client as the process
            // ends: the application's end waits for it, so the libraries it is
            // in are not torn down under it.
            Util::BackgroundWork::waitAtEnd(this);
            start(QThread::InheritPriority);
            return;
        }
        if (!m_worker) {
            // The thread has not loaded anything yet; its first pass takes the new user.
            m_user = user;
            return;
        }
    }
    // Another user: what the previous user changed goes to the previous user's
    // rows, then the cache is the new user's.
    QMutexLocker pass(&m_passLock);
    QString previous;
    {
        QMutexLocker locker(&m_listLock);
        if (user == m_user)
            return;
        previous = m_user;
    }
    {
        QMutexLocker load(&m_loadLock);
        m_isLoaded = false;
    }
    const PassAttempts attempts;
    const bool reachable = connectOnce();
    if (reachable)
        writePass(userIdFor(previous));
    keepBacklog();
    {
        QMutexLocker locker(&m_listLock);
        for (SettingEntry *e : qAsConst(m_entries)) {
            if (e->dirty || e->removed)
                qWarning() << "Kelm::Setting: change of" << e->key << "for" << previous << "could not be written";
        }
        qDeleteAll(m_entries);
        m_entries.clear();
        m_cacheLoaded = false;
        m_user = user;
    }
    takeBacklog();
    if (reachable)
        loadPass(userIdFor(user));
    else
        markLoaded(); // the timer's passes load the user's values once the server is back
}

bool SettingUpdateThreadManager::connectOnce()
{
    // One attempt, no retry pauses: the caller may be the thread that installs the
    // store. Without the server the store works from its cache, and the next pass
    // tries again.
    Database::Connection *connection = Database::Connection::get(schema);
    // A connection stays "open" after its server went away until a statement
    // fails: ask it once before trusting it.
    if (connection->isOpen()) {
        QSqlQuery ping(connection->database(false));
        if (ping.exec(QStringLiteral("SELECT 1"))) {
            m_unreachable = false;
            return true;
        }
        connection->close();
    }
    if (connection->open()) {
        m_unreachable = false;
        return true;
    }
    if (!m_unreachable)
        qWarning() << "Kelm::Setting: the settings database cannot be reached; working from the cache";
    m_unreachable = true;
    return false;
}

void SettingUpdateThreadManager::markLoaded()
{
    QMutexLocker load(&m_loadLock);
    m_isLoaded = true;
    m_loaded.wakeAll();
}

void SettingUpdateThreadManager::waitLoaded()
{
    QMutexLocker load(&m_loadLock);
    while (!m_isLoaded)
        m_loaded.wait(&m_loadLock);
}

bool SettingUpdateThreadManager::isLoaded()
{
    QMutexLocker load(&m_loadLock);
    return m_isLoaded;
}

SettingEntry *SettingUpdateThreadManager::find(const QString &key)
{
    for (SettingEntry *e : qAsConst(m_entries)) {
        if (e->key == key)
            return e;
    }
    return nullptr;
}

void SettingUpdateThreadManager::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker locker(&m_listLock);
    SettingEntry *e = find(key);
    if (!e) {
        e = new SettingEntry;
        e->key = key;
        m_entries << e;
    }
    e->value = value;
    e->dirty = true;
    e->removed = false;
}

QVariant SettingUpdateThreadManager::value(const QString &key)
{
    QMutexLocker locker(&m_listLock);
    const SettingEntry *e = find(key);
    return e && !e->removed ? e->value : QVariant();
}

void SettingUpdateThreadManager::remove(const QString &key)
{
    QMutexLocker locker(&m_listLock);
    if (SettingEntry *e = find(key))
        e->removed = true;
}

void SettingUpdateThreadManager::removeAll()
{
    QMutexLocker locker(&m_listLock);
    for (SettingEntry *e : qAsConst(m_entries))
        e->removed = true;
}

QStringList SettingUpdateThreadManager::keys(const QString &group)
{
    QMutexLocker locker(&m_listLock);
    QStringList result;
    const QString prefix = group.isEmpty() ? QString() : group + QLatin1Char('/');
    for (const SettingEntry *e : qAsConst(m_entries)) {
        if (e->key.startsWith(prefix))
            result << e->key.mid(prefix.size());
    }
    return result;
}

void SettingUpdateThreadManager::sync()
{
    {
        QMutexLocker locker(&m_listLock);
        if (!m_worker)
            return;
    }
    // At the end of the run a database that does not answer must not hold the
    // end: the update thread runs the pass, waited for a bounded time, and what
    // it has not written by then stays in the backlog for the next start.
    if (Util::runEnding() && QThread::currentThread() != this) {
        keepBacklog();
        // Once the update thread was found stuck, the end waits for it no more.
        if (m_endStuck || !requestPass(endOfRunWaitMs)) {
            m_endStuck = true;
            qWarning() << "Kelm::Setting: a pass is still waiting for the settings database at the end of the run;"
                          " the changes it has not written are kept for the next start";
            return;
        }
        keepBacklog();
        return;
    }
    updatePass();
}

void SettingUpdateThreadManager::syncWithoutWaiting()
{
    keepBacklog();
    requestPass(0);
}

bool SettingUpdateThreadManager::requestPass(unsigned long waitMs)
{
    quint64 ticket = 0;
    {
        QMutexLocker locker(&m_listLock);
        if (!m_worker)
            return false;
        {
            QMutexLocker request(&m_requestLock);
            ticket = ++m_requested;
        }
        // Posted under the list lock: the worker is not destroyed before its
        // pointer is cleared under the same lock.
        SettingUpdateThreadImpl *worker = m_worker;
        QMetaObject::invokeMethod(worker, [worker, ticket] { worker->onRequest(ticket); }, Qt::QueuedConnection);
    }
    const QDeadlineTimer deadline(qint64(qMin<unsigned long>(waitMs, INT_MAX)));
    QMutexLocker request(&m_requestLock);
    while (m_done < ticket) {
        if (waitMs == 0 || !m_requestDone.wait(&m_requestLock, deadline))
            break;
    }
    return m_done >= ticket;
}

void SettingUpdateThreadManager::passRequestDone(quint64 ticket)
{
    QMutexLocker request(&m_requestLock);
    m_done = qMax(m_done, ticket);
    m_requestDone.wakeAll();
}

void SettingUpdateThreadManager::setBacklog(const QString &folder, const QString &site, const QString &formerSite)
{
    QMutexLocker locker(&m_listLock);
    m_backlogFolder = folder;
    m_site = site;
    m_formerSite = formerSite;
}

QString SettingUpdateThreadManager::backlogFile(const QString &user) const
{
    return backlogFileOf(m_site, user);
}

QString SettingUpdateThreadManager::backlogFileOf(const QString &site, const QString &user) const
{
    if (m_backlogFolder.isEmpty() || user.isEmpty())
        return QString();
    const QByteArray key = (site + QLatin1Char('\n') + user).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QDir(m_backlogFolder).filePath(QStringLiteral("unsaved-settings-%1.json").arg(QString::fromLatin1(hash)));
}

namespace {

//! Reads a backlog file of \a site; false (with a warning) when it cannot be
//! read or belongs to another site, and the file is left as it is.
bool readBacklog(const QString &fileName, const QString &site, QVariantList *entries)
{
    QFile file(fileName);
    constexpr qint64 largestBacklog = 64 << 20;
    if (file.size() > largestBacklog || !file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Kelm::Setting: cannot read the unsaved settings in" << fileName;
        return false;
    }
    const QVariantMap document = Util::JSON::toVariant(file.readAll()).toMap();
    if (document.value(QStringLiteral("site")).toString() != site) {
        qWarning().noquote() << "Kelm::Setting: the unsaved settings in" << fileName << "are not of this site; left";
        return false;
    }
    *entries = document.value(QStringLiteral("entries")).toList();
    return true;
}

bool writeBacklog(const QString &fileName, const QString &site, const QVariantList &entries)
{
    QVariantMap document;
    document.insert(QStringLiteral("site"), site);
    document.insert(QStringLiteral("entries"), entries);
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath())) {
        qWarning().noquote() << "Kelm::Setting: cannot make the folder of" << fileName;
        return false;
    }
    // Stored values may hold passwords: the file is the user's alone.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(Util::JSON::toJson(document)) < 0 || !file.commit()) {
        qWarning().noquote() << "Kelm::Setting: cannot write" << fileName << "-" << file.errorString();
        return false;
    }
    return true;
}

} // namespace

void SettingUpdateThreadManager::keepBacklog()
{
    QString fileName;
    QString site;
    QVariantList entries;
    {
        QMutexLocker locker(&m_listLock);
        fileName = backlogFile(m_user);
        site = m_site;
        // An emptied cache says nothing of what the file holds.
        if (fileName.isEmpty() || m_cacheGone)
            return;
        for (const SettingEntry *e : qAsConst(m_entries)) {
            if (!e->dirty && !e->removed && !e->writing)
                continue;
            QVariantMap entry;
            entry.insert(QStringLiteral("key"), e->key);
            if (e->removed)
                entry.insert(QStringLiteral("removed"), true);
            else
                entry.insert(QStringLiteral("value"), QString::fromLatin1(SettingsStore::encodeValue(e->value).toBase64()));
            entries << entry;
        }
    }
    if (entries.isEmpty()) {
        if (QFile::exists(fileName) && !QFile::remove(fileName))
            qWarning().noquote() << "Kelm::Setting: cannot remove" << fileName;
        return;
    }
    writeBacklog(fileName, site, entries);
}

void SettingUpdateThreadManager::takeBacklog()
{
    QString fileName;
    QString site;
    QString user;
    {
        QMutexLocker locker(&m_listLock);
        user = m_user;
        fileName = backlogFile(user);
        site = m_site;
    }
    if (fileName.isEmpty())
        return;
    takeOverFormerBacklog(fileName, user);
    QVariantList entries;
    if (!QFile::exists(fileName) || !readBacklog(fileName, site, &entries))
        return;
    int taken = 0;
    QMutexLocker locker(&m_listLock);
    for (const QVariant &item : entries) {
        const QVariantMap entry = item.toMap();
        const QString key = entry.value(QStringLiteral("key")).toString();
        const bool removed = entry.value(QStringLiteral("removed")).toBool();
        const QByteArray stored = QByteArray::fromBase64(entry.value(QStringLiteral("value")).toString().toLatin1());
        const QVariant value = removed ? QVariant() : SettingsStore::decodeValue(stored);
        if (key.isEmpty() || (!removed && !value.isValid())) {
            qWarning() << "Kelm::Setting: skipping an unreadable unsaved setting in" << fileName;
            continue;
        }
        // A change made in this run already is newer than the kept one.
        if (find(key))
            continue;
        auto *e = new SettingEntry;
        e->key = key;
        e->value = value;
        e->removed = removed;
        m_entries << e;
        ++taken;
    }
    qInfo().noquote() << "Kelm::Setting:" << taken << "settings the database did not take in an earlier run are"
                      << "written now";
}

void SettingUpdateThreadManager::takeOverFormerBacklog(const QString &fileName, const QString &user)
{
    QString site;
    QString formerSite;
    QString formerFile;
    {
        QMutexLocker locker(&m_listLock);
        site = m_site;
        formerSite = m_formerSite;
        if (formerSite.isEmpty() || formerSite == site)
            return;
        formerFile = backlogFileOf(formerSite, user);
    }
    int taken = 0;
    const bool tookOver = Util::takeOverFormerFile(formerFile, fileName, "Kelm::Setting:", [&] {
        QVariantList entries;
        // Left where it is, with a warning, for a start that can read it.
        if (!readBacklog(formerFile, formerSite, &entries) || !writeBacklog(fileName, site, entries))
            return false;
        taken = entries.size();
        return true;
    });
    if (tookOver)
        qInfo().noquote() << "Kelm::Setting: took over" << taken << "unsaved settings kept under the site's former name";
}

void SettingUpdateThreadManager::shutdownCache()
{
    keepBacklog();
    QMutexLocker locker(&m_listLock);
    m_cacheGone = true;
    const QString kept = backlogFile(m_user);
    for (const SettingEntry *e : qAsConst(m_entries)) {
        if (!e->dirty && !e->removed && !e->writing)
            continue;
        if (kept.isEmpty())
            qWarning() << "shutdown: entry was still to be updated:" << e->key << " - did you flush?";
        else
            qWarning().noquote() << "shutdown: entry was still to be updated:" << e->key << "- kept in" << kept
                                 << "for the next start";
    }
    qDeleteAll(m_entries);
    m_entries.clear();
}

bool SettingUpdateThreadManager::takePassLock()
{
    if (!Util::runEnding()) {
        m_passLock.lock();
        return true;
    }
    if (m_passLock.tryLock(int(endOfRunWaitMs)))
        return true;
    qWarning() << "Kelm::Setting: a pass is still waiting for the settings database at the end of the run;"
                  " the changes it has not written are left";
    return false;
}

bool SettingUpdateThreadManager::stop(unsigned long waitMs)
{
    quit();
    return wait(waitMs);
}

void SettingUpdateThreadManager::updatePass()
{
    runPass(true);
}

void SettingUpdateThreadManager::runPass(bool write)
{
    // One pass at a time; the cache itself is locked only to take the work and
    // to put the results back, so reads never wait for the server.
    if (!takePassLock())
        return;
    struct Unlock
    {
        QMutex &lock;
        ~Unlock() { lock.unlock(); }
    } pass{ m_passLock };
    const PassAttempts attempts;
    QString user;
    bool loaded = false;
    {
        QMutexLocker locker(&m_listLock);
        user = m_user;
        loaded = m_cacheLoaded;
    }
    if (user.isEmpty() || !connectOnce())
        return;
    const int userId = userIdFor(user);
    if (!loaded)
        loadPass(userId);
    {
        QMutexLocker locker(&m_listLock);
        loaded = m_cacheLoaded;
    }
    if (loaded && write)
        writePass(userId);
}

void SettingUpdateThreadManager::loadPass(int userId)
{
    struct Row
    {
        int valueId;
        int keyId;
        QString key;
        QVariant value;
        bool upgrade;
    };
    QList<Row> rows;
    bool ok = false;
    if (DatabaseUtil::isValidId(userId)) {
        QSqlQuery query = DatabaseUtil::executeQuery(
            QStringLiteral("SELECT value_id, key_id, setting_value FROM settings.settings_values WHERE( user_id=? )"),
            schema, {userId}, &ok);
        QList<QVariantList> raw;
        while (ok && query.next())
            raw << QVariantList{query.value(0), query.value(1), query.value(2)};
        for (const QVariantList &r : qAsConst(raw)) {
            const int keyId = r.at(1).toInt();
            const QString key = keyTextFor(keyId);
            const QByteArray stored = r.at(2).toByteArray();
            const QVariant value = SettingsStore::decodeValue(stored);
            if (!value.isValid()) {
                // Kept under its key, unwritten, as the settings file keeps a value it
                // cannot read: its key is listed (a saved search that does not read is
                // named, and the next one saved does not take its key), it reads as no
                // value, and its row keeps its bytes until the user replaces or removes it.
                qWarning() << "Kelm::Setting: a setting value that does not read is kept as stored for key:" << key;
                rows << Row{r.at(0).toInt(), keyId, key, QVariant(), false};
                continue;
            }
            // Rows stay as they are unless their stored form is an older one; so a
            // value another workstation writes later is not overwritten with this copy.
            rows << Row{r.at(0).toInt(), keyId, key, value, SettingsStore::encodeValue(value) != stored};
        }
    }
    {
        QMutexLocker locker(&m_listLock);
        for (const Row &row : qAsConst(rows)) {
            if (SettingEntry *existing = find(row.key)) {
                // Set while the load was pending: the newer value stays.
                existing->keyId = row.keyId;
                existing->valueId = row.valueId;
                continue;
            }
            auto *e = new SettingEntry;
            e->valueId = row.valueId;
            e->keyId = row.keyId;
            e->key = row.key;
            e->value = row.value;
            e->dirty = row.upgrade;
            m_entries << e;
        }
        if (ok)
            m_cacheLoaded = true;
    }
    markLoaded();
}

void SettingUpdateThreadManager::writePass(int userId)
{
    struct Work
    {
        QString key;
        int keyId;
        int valueId;
        QVariant value;
        bool removed;
        bool ok = false;
    };
    QList<Work> work;
    {
        QMutexLocker locker(&m_listLock);
        for (SettingEntry *e : qAsConst(m_entries)) {
            if (!e->removed && DatabaseUtil::isValidId(e->valueId) && !e->dirty)
                continue;
            if (!e->removed)
                e->dirty = false;
            e->writing = true;
            work << Work{e->key, e->keyId, e->valueId, e->value, e->removed};
        }
    }
    for (Work &w : work) {
        if (w.removed) {
            if (!DatabaseUtil::isValidId(w.keyId))
                w.keyId = keyIdFor(w.key, false);
            if (!DatabaseUtil::isValidId(userId))
                continue;
            // A key that was never stored for anyone has nothing to delete.
            w.ok = !DatabaseUtil::isValidId(w.keyId)
                || DatabaseUtil::executeUpdate(
                       QStringLiteral("DELETE FROM settings.settings_values WHERE( user_id=? AND key_id=? )"), schema,
                       {userId, w.keyId});
            if (!w.ok)
                qWarning() << "Kelm::Setting: Update error" << w.key;
            continue;
        }
        if (!DatabaseUtil::isValidId(w.keyId))
            w.keyId = keyIdFor(w.key, true);
        if (!DatabaseUtil::isValidId(w.keyId) || !DatabaseUtil::isValidId(userId)) {
            qWarning() << "Kelm::Setting: Update error" << w.key;
            continue;
        }
        // Stored values may hold passwords: they are never printed.
        const QVariant bytes = Database::secret(SettingsStore::encodeValue(w.value));
        // One statement whatever became of the row: another workstation may have
        // removed the key since it was read (an update would then match nothing and
        // the value would be lost) or added it meanwhile. A user has one row per key.
        int rowId = -1;
        w.ok = DatabaseUtil::executeInsert(
            QStringLiteral("INSERT INTO settings.settings_values ( user_id, key_id, setting_value ) VALUES( ?, ?, ? ) "
                           "ON DUPLICATE KEY UPDATE setting_value=VALUES(setting_value), "
                           "value_id=LAST_INSERT_ID(value_id)"),
            schema, {userId, w.keyId, bytes}, &rowId);
        if (w.ok && DatabaseUtil::isValidId(rowId))
            w.valueId = rowId;
        if (!w.ok)
            qWarning() << "Kelm::Setting: Update error" << w.key;
    }
    QMutexLocker locker(&m_listLock);
    for (const Work &w : qAsConst(work)) {
        SettingEntry *e = find(w.key);
        if (!e)
            continue;
        e->writing = false;
        if (DatabaseUtil::isValidId(w.keyId))
            e->keyId = w.keyId;
        if (w.removed) {
            if (w.ok && e->removed) {
                m_entries.removeOne(e);
                delete e;
            } else if (w.ok) {
                // Set again while its row was being deleted: the entry stays and is
                // written as a new row, not as the deleted one.
                e->valueId = -1;
                e->dirty = true;
            }
            continue;
        }
        if (w.ok && DatabaseUtil::isValidId(w.valueId))
            e->valueId = w.valueId;
        if (!w.ok)
            e->dirty = true; // written again on the next pass
    }
    // Everything is written: what an earlier run kept is stale now. A pass that
    // ends after the cache was emptied at the end of the run leaves the file.
    const QString kept = backlogFile(m_user);
    if (m_cacheGone || kept.isEmpty() || !QFile::exists(kept))
        return;
    for (const Work &w : qAsConst(work)) {
        if (!w.ok)
            return;
    }
    for (const SettingEntry *e : qAsConst(m_entries)) {
        if (e->dirty || e->removed || e->writing)
            return;
    }
    if (!QFile::remove(kept))
        qWarning().noquote() << "Kelm::Setting: cannot remove" << kept;
}

void SettingUpdateThreadManager::run()
{
    SettingUpdateThreadImpl worker(this, m_intervalMs);
    connect(&worker.m_timer, &QTimer::timeout, &worker, &SettingUpdateThreadImpl::onTimeout);
    worker.m_timer.start(m_intervalMs);
    {
        QMutexLocker locker(&m_listLock);
        m_worker = &worker;
    }
    // setUser waits for this first pass, which makes one attempt to reach the
    // server; a user whose values could not be read must not keep it waiting.
    // It only loads: what the caller sets once it is loaded waits for the next
    // tick or sync, as every other change does.
    takeBacklog();
    runPass(false);
    markLoaded();
    exec();
    worker.m_timer.stop();
    {
        QMutexLocker locker(&m_listLock);
        m_worker = nullptr;
    }
    Database::Connection::get(schema)->close();
}

SettingUpdateThreadImpl::SettingUpdateThreadImpl(SettingUpdateThreadManager *manager, int intervalMs)
    : m_manager(manager)
{
    m_timer.setInterval(intervalMs);
}

void SettingUpdateThreadImpl::onTimeout()
{
    m_manager->updatePass();
}

void SettingUpdateThreadImpl::onRequest(quint64 ticket)
{
    m_manager->updatePass();
    m_manager->passRequestDone(ticket);
}

} // namespace Kelm
