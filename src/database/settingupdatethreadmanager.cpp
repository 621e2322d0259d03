#include "database/settingupdatethreadmanager.h"

#include "database/connection.h"
#include "database/databaseutil.h"
#include "database/secretvalue.h"
#include "database/settingsstore.h"

#include <QDebug>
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
    QMutexLocker locker(&m_listLock);
    if (user == m_user)
        return;
    if (!isRunning() && !isFinished()) {
        m_user = user;
        {
            QMutexLocker load(&m_loadLock);
            m_isLoaded = false;
        }
        start(QThread::InheritPriority);
        return;
    }
    if (!m_worker) {
        // The thread has not loaded anything yet; its first pass takes the new user.
        m_user = user;
        return;
    }
    // Another user: what the previous user changed goes to the previous user's
    // rows, then the cache is the new user's.
    {
        QMutexLocker load(&m_loadLock);
        m_isLoaded = false;
    }
    Database::Connection *connection = Database::Connection::get(schema);
    if (!connection->isOpen())
        connection->open();
    if (m_cacheLoaded || !m_entries.isEmpty())
        writePass(userIdFor(m_user));
    for (SettingEntry *e : qAsConst(m_entries)) {
        if (e->dirty || e->removed)
            qWarning() << "Kelm::Setting: change of" << e->key << "for" << m_user << "could not be written";
    }
    qDeleteAll(m_entries);
    m_entries.clear();
    m_cacheLoaded = false;
    m_user = user;
    loadPass(userIdFor(m_user));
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
    updatePass();
}

void SettingUpdateThreadManager::shutdownCache()
{
    QMutexLocker locker(&m_listLock);
    for (const SettingEntry *e : qAsConst(m_entries)) {
        if (e->dirty || e->removed)
            qWarning() << "shutdown: entry was still to be updated:" << e->key << " - did you flush?";
    }
    qDeleteAll(m_entries);
    m_entries.clear();
}

void SettingUpdateThreadManager::updatePass()
{
    Database::Connection *connection = Database::Connection::get(schema);
    if (!connection->isOpen())
        connection->open();
    QMutexLocker locker(&m_listLock);
    if (m_user.isEmpty())
        return;
    const int userId = userIdFor(m_user);
    if (!m_cacheLoaded)
        loadPass(userId);
    if (m_cacheLoaded)
        writePass(userId);
}

void SettingUpdateThreadManager::loadPass(int userId)
{
    if (DatabaseUtil::isValidId(userId)) {
        bool ok = false;
        QSqlQuery query = DatabaseUtil::executeQuery(
            QStringLiteral("SELECT value_id, key_id, setting_value FROM settings.settings_values WHERE( user_id=? )"),
            schema, {userId}, &ok);
        if (ok) {
            while (query.next()) {
                const int keyId = query.value(1).toInt();
                const QString key = keyTextFor(keyId);
                const QByteArray stored = query.value(2).toByteArray();
                const QVariant value = SettingsStore::decodeValue(stored);
                if (!value.isValid()) {
                    qWarning() << "Kelm::Setting: skipping invalid setting value for key:" << key;
                    continue;
                }
                if (SettingEntry *existing = find(key)) {
                    // Set while the load was pending: the newer value stays.
                    existing->keyId = keyId;
                    existing->valueId = query.value(0).toInt();
                    continue;
                }
                auto *e = new SettingEntry;
                e->valueId = query.value(0).toInt();
                e->keyId = keyId;
                e->key = key;
                e->value = value;
                // Rows stay as they are unless their stored form is an older one; so a
                // value another workstation writes later is not overwritten with this
                // copy.
                e->dirty = SettingsStore::encodeValue(value) != stored;
                m_entries << e;
            }
            m_cacheLoaded = true;
        }
    }
    markLoaded();
}

void SettingUpdateThreadManager::writePass(int userId)
{
    QList<SettingEntry *> done;
    for (SettingEntry *e : qAsConst(m_entries)) {
        if (e->removed) {
            const int keyId = DatabaseUtil::isValidId(e->keyId) ? e->keyId : keyIdFor(e->key, false);
            if (!DatabaseUtil::isValidId(keyId) || !DatabaseUtil::isValidId(userId)) {
                // Nothing of this key was ever stored for anyone, or no user yet.
                if (!DatabaseUtil::isValidId(keyId) && DatabaseUtil::isValidId(userId))
                    done << e;
                continue;
            }
            if (DatabaseUtil::executeUpdate(
                    QStringLiteral("DELETE FROM settings.settings_values WHERE( user_id=? AND key_id=? )"), schema,
                    {userId, keyId}))
                done << e;
            else
                qWarning() << "Kelm::Setting: Update error" << e->key;
            continue;
        }
        if (DatabaseUtil::isValidId(e->valueId) && !e->dirty)
            continue;
        e->dirty = false;
        if (!DatabaseUtil::isValidId(e->keyId))
            e->keyId = keyIdFor(e->key, true);
        if (!DatabaseUtil::isValidId(e->keyId) || !DatabaseUtil::isValidId(userId)) {
            qWarning() << "Kelm::Setting: Update error" << e->key;
            e->dirty = true;
            continue;
        }
        // Stored values may hold passwords: they are never printed.
        const QVariant bytes = Database::secret(SettingsStore::encodeValue(e->value));
        if (!DatabaseUtil::isValidId(e->valueId)) {
            e->valueId = DatabaseUtil::selectSingleInt(
                QStringLiteral("SELECT value_id FROM settings.settings_values WHERE( user_id=? AND key_id=? )"), schema,
                {userId, e->keyId});
        }
        if (!DatabaseUtil::isValidId(e->valueId)) {
            int newId = -1;
            if (DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO settings.settings_values ( user_id, key_id, "
                                                           "setting_value ) VALUES( ?, ?, ? )"),
                                            schema, {userId, e->keyId, bytes}, &newId)) {
                e->valueId = newId;
            } else {
                qWarning() << "Kelm::Setting: Update error" << e->key;
                e->dirty = true;
            }
        } else if (DatabaseUtil::executeDelete(
                       QStringLiteral("UPDATE settings.settings_values SET setting_value=? WHERE( value_id=? )"), schema,
                       {bytes, e->valueId})
                   == DatabaseUtil::DeleteFailed) {
            qWarning() << "Kelm::Setting: Update error" << e->key;
            e->dirty = true;
        }
    }
    for (SettingEntry *e : qAsConst(done)) {
        m_entries.removeOne(e);
        delete e;
    }
}

void SettingUpdateThreadManager::run()
{
    SettingUpdateThreadImpl worker(this, m_intervalMs);
    Database::Connection *connection = Database::Connection::get(schema);
    connection->openWithRetry();
    connect(&worker.m_timer, &QTimer::timeout, &worker, &SettingUpdateThreadImpl::onTimeout);
    worker.m_timer.start(m_intervalMs);
    {
        QMutexLocker locker(&m_listLock);
        m_worker = &worker;
    }
    updatePass();
    // A user whose values could not be read must not keep setUser waiting.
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

} // namespace Kelm
