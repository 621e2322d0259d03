/*
 * Reads look at the session values, then one store, then the defaults; writes go to the session
 * map or a store and are then announced. Key names and defaults sit in process-wide tables with
 * their own locks, while the stores, the user and the current id sit under storeLock. Where
 * storeLock and the value maps' lock are held together, storeLock is taken first. instance()
 * builds the service once: it installs the local store, migrates, then syncs. Change signals go
 * out after storeLock is released, so a slot may call back into the service.
 */
#include "util/settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QReadWriteLock>
#include <QRecursiveMutex>
#include <QStringList>
#include <QThread>

#include "util/buildinfo.h"
#include "util/settings_p.h"
#include "util/settingsstore.h"
#include "util/version.h"

namespace {

// This prefix alone tells decode() that a text is encoded; with another prefix, values already
// stored would come back undecoded.
const QString encodedPrefix = QStringLiteral("#%@@");

// Key names are registered from static initialisers and from any thread.
struct KeyRegistry
{
    QReadWriteLock lock;
    QStringList names;
    QHash<QString, int> indices;

    // Gives the first name 0, the next 1, and so on. Names are never removed, so an index stays
    // valid for the life of the process.
    int indexOf(const QString &name)
    {
        {
            QReadLocker read(&lock);
            const auto it = indices.constFind(name);
            if (it != indices.constEnd())
                return it.value();
        }
        QWriteLocker write(&lock);
        // Looks again under the write lock, because another thread may have added the name after
        // the read lock was released; without this one name could get two indices.
        const auto it = indices.constFind(name);
        if (it != indices.constEnd())
            return it.value();
        names.append(name);
        indices.insert(name, names.size() - 1);
        return names.size() - 1;
    }

    QString nameAt(int index)
    {
        QReadLocker read(&lock);
        // A default-constructed key has index -1 and gets a null string here.
        return index >= 0 && index < names.size() ? names.at(index) : QString();
    }
};

KeyRegistry &keyRegistry()
{
    // Built on first use, so a key made by a static initialiser in another source file finds the
    // registry ready.
    static KeyRegistry registry;
    return registry;
}

// Registered defaults and session values, by key index.
struct ValueMaps
{
    QReadWriteLock lock;
    QHash<int, QVariant> defaults;
    QHash<int, QVariant> session;
};

ValueMaps &valueMaps()
{
    static ValueMaps maps;
    return maps;
}

std::atomic<bool> g_resetOnVersionChange{false};

QVariant registeredDefault(const Settings::Key &key)
{
    ValueMaps &maps = valueMaps();
    QReadLocker read(&maps.lock);
    return maps.defaults.value(key.index());
}

// A queued connection can only carry a Key argument of settingChanged to another thread once the
// type is registered under this name.
int registerKeyType()
{
    static const int id = qRegisterMetaType<Settings::Key>("Settings::Key");
    return id;
}

} // namespace

// ---- Key -------------------------------------------------------------------

Settings::Key::Key(const char *name) : m_index(keyRegistry().indexOf(QString::fromUtf8(name))) {}

Settings::Key::Key(const QString &name) : m_index(keyRegistry().indexOf(name)) {}

// Registers the joined name as a key of its own: "ui" and "font" give "ui/font".
Settings::Key::Key(const Key &group, const Key &subKey)
    : m_index(keyRegistry().indexOf(group.toString() + QLatin1Char('/') + subKey.toString()))
{
}

QString Settings::Key::toString() const
{
    return keyRegistry().nameAt(m_index);
}

// ---- Store -----------------------------------------------------------------

Settings::Store::~Store() = default;

void Settings::Store::shutdown() {}

// A store that does not override this blocks its caller for as long as sync() takes.
void Settings::Store::syncWithoutWaiting()
{
    sync();
}

QString Settings::Store::fileName() const
{
    return QString();
}

// ---- SettingsImpl ----------------------------------------------------------

Settings::SettingsImpl::SettingsImpl(Settings *owner) : QObject(owner) {}

Settings::SettingsImpl::~SettingsImpl()
{
    // Listeners are cut off first, so a value announced while the stores end no longer reaches
    // them.
    deleteNotifiers();
    for (Settings::Store *store : takeStores()) {
        store->shutdown();
        delete store;
    }
}

void Settings::SettingsImpl::deleteNotifiers()
{
    // The map is emptied under the lock but released outside it, so no notifier is destroyed while
    // notifierLock is held.
    QMap<int, QSharedPointer<Notifier>> gone;
    {
        QMutexLocker lock(&notifierLock);
        gone.swap(notifiers);
    }
    for (const QSharedPointer<Notifier> &notifier : qAsConst(gone))
        notifier->disconnect(); // connections end now, even if an emit still holds it
}

QSharedPointer<Notifier> Settings::SettingsImpl::notifier(int key) const
{
    QMutexLocker lock(&notifierLock);
    return notifiers.value(key);
}

void Settings::SettingsImpl::announce(int key, const QVariant &value) const
{
    // notifierLock is already released during the emit; it is not recursive, so a directly called
    // slot that uses connectChanged() would otherwise deadlock.
    if (const QSharedPointer<Notifier> held = notifier(key))
        emit held->changed(value);
}

QList<Settings::Store *> Settings::SettingsImpl::takeStores()
{
    // The write lock waits for running store calls to end, and later ones no longer find the
    // stores. The caller then owns them and must delete them.
    QWriteLocker write(&storeLock);
    const QList<Settings::Store *> taken = stores.values();
    stores.clear();
    return taken;
}

// ---- Settings --------------------------------------------------------------

Settings::Settings() : d(new SettingsImpl(this))
{
    registerKeyType();
}

Settings::~Settings() = default;

Settings *Settings::instance()
{
    static std::atomic<Settings *> published{nullptr};
    static QRecursiveMutex mutex;
    static Settings *building = nullptr;
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the finished initialisation.
    if (Settings *settings = published.load(std::memory_order_acquire))
        return settings;
    QMutexLocker lock(&mutex);
    if (Settings *settings = published.load(std::memory_order_acquire))
        return settings;
    // A call made on this thread while the service is being built (a message
    // handler reading a setting) gets the service as it stands.
    if (building)
        return building;
    building = new Settings;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // The service may first be asked for on a worker thread; its child d moves along with it.
        if (building->thread() != app->thread())
            building->moveToThread(app->thread());
    }
    building->initialise();
    // Published only after initialise(), so other threads wait on the mutex instead of meeting a
    // service without stores.
    published.store(building, std::memory_order_release);
    return building;
}

void Settings::initialise()
{
    qDebug() << "Settings::Settings";
    setStore(LocalStore, new SettingsStore);
    qDebug() << "Using local settings:" << d->stores.value(LocalStore)->fileName();
    // Needs the store installed above, since it reads and writes through value() and setValue().
    migrate();
    sync();
}

QString Settings::encode(const QString &text)
{
    // For example, "abc" becomes "#%@@YWJj".
    return encodedPrefix + QString::fromLatin1(text.toUtf8().toBase64());
}

QVariant Settings::decode(const QVariant &value)
{
    if (value.userType() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (!text.startsWith(encodedPrefix))
        return value;
    return QString::fromUtf8(QByteArray::fromBase64(text.mid(encodedPrefix.size()).toLocal8Bit()));
}

QVariant Settings::value(const Key &key, const QVariant &defaultValue, int store) const
{
    {
        // This lock is released before storeLock is taken. setValue() takes them in the opposite
        // order, so holding both here could deadlock.
        ValueMaps &maps = valueMaps();
        QReadLocker read(&maps.lock);
        const auto it = maps.session.constFind(key.index());
        if (it != maps.session.constEnd()) {
            // An invalid session entry still hides the store: the read goes straight to the
            // defaults.
            if (it.value().isValid())
                return it.value();
            return defaultValue.isValid() ? defaultValue : maps.defaults.value(key.index());
        }
    }
    QVariant result;
    {
        QReadLocker read(&d->storeLock);
        // An id without a store gives null, and the read falls through to the defaults, as it does
        // for every key after shutdown().
        Store *source = d->stores.value(store == CurrentStore ? d->current : store);
        if (source)
            result = source->value(d->user, key.toString());
    }
    if (!result.isValid())
        result = defaultValue.isValid() ? defaultValue : registeredDefault(key);
    if (!result.isValid())
        return QVariant();
    return decode(result);
}

void Settings::setValue(const Key &key, const QVariant &value, int store, int mode)
{
    // Compares with the decoded value in force, defaults included: with a registered default of 5
    // and nothing stored, setting 5 neither writes nor announces.
    if (this->value(key, QVariant(), CurrentStore) == value)
        return;
    {
        QReadLocker read(&d->storeLock);
        const int id = store == CurrentStore ? d->current : store;
        if (id == SessionStore) {
            ValueMaps &maps = valueMaps();
            QWriteLocker write(&maps.lock);
            // Kept as given whatever the mode, because value() returns session entries without
            // decoding them.
            maps.session.insert(key.index(), value);
        } else if (Store *target = d->stores.value(id)) {
            QVariant stored = value;
            if (mode == Encoded) {
                stored = encode(value.toString());
            } else if (value.userType() == QMetaType::QVariantList) {
                qWarning() << "Settings::setValue - storing a list as a string list:" << key.toString();
                // Each element is turned into text, so the numbers 1 and 2 are stored as "1" and
                // "2".
                stored = value.toStringList();
            }
            target->setValue(d->user, key.toString(), stored);
        } else {
            qWarning() << "Settings::setValue - no store" << id << "for" << key.toString();
        }
    }
    // Listeners get the value as passed in, not its encoded or string list form.
    d->announce(key.index(), value);
    emit settingChanged(key, value);
}

bool Settings::setDefault(const Key &key, const QVariant &value, int mode)
{
    Q_UNUSED(mode) // defaults are never written to a store, so they are kept as given
    ValueMaps &maps = valueMaps();
    QWriteLocker write(&maps.lock);
    if (maps.defaults.contains(key.index())) {
        // Unlocked before the warning, because a message handler that reads a setting would block
        // on this non-recursive lock.
        write.unlock();
        qWarning() << "Settings - there is already a default value for" << key.toString();
        return false;
    }
    maps.defaults.insert(key.index(), value);
    return true;
}

void Settings::remove(const Key &key)
{
    const QString name = key.toString();
    // QSettings takes an empty key to mean every key, so removing an unregistered key would wipe
    // the local store.
    if (!name.isEmpty()) {
        QReadLocker read(&d->storeLock);
        for (Store *store : qAsConst(d->stores))
            store->remove(d->user, name);
    }
    // The invalid value only says that the key was removed; a listener calls value() to learn what
    // now applies.
    d->announce(key.index(), QVariant());
    emit settingChanged(key, QVariant());
}

QList<Settings::Key> Settings::keys(const Key &group) const
{
    QReadLocker read(&d->storeLock);
    if (d->stores.isEmpty()) {
        read.unlock();
        qWarning() << "Settings::keys: failed to find any stores";
        return {};
    }
    QList<Key> result;
    // Results follow ascending store id, and a key held by two stores appears twice.
    for (Store *store : qAsConst(d->stores))
        result += store->keys(group.toString());
    return result;
}

void Settings::clear()
{
    QReadLocker read(&d->storeLock);
    // Sends no change signals, so listeners are not told that their values went.
    for (Store *store : qAsConst(d->stores))
        store->clear(d->user);
}

void Settings::sync()
{
    QReadLocker read(&d->storeLock);
    for (Store *store : qAsConst(d->stores))
        store->sync();
}

void Settings::syncWithoutWaiting()
{
    QReadLocker read(&d->storeLock);
    for (Store *store : qAsConst(d->stores))
        store->syncWithoutWaiting();
}

void Settings::beginTransaction()
{
    // The state is 0 or 1, not a depth: a second begin only warns, and the first end closes the
    // transaction. setValue() does not consult it.
    int expected = 0;
    if (!d->transaction.compare_exchange_strong(expected, 1))
        qWarning() << "Settings::beginTransaction - transaction already in progress";
}

void Settings::endTransaction()
{
    int expected = 1;
    // Only the caller that turns 1 into 0 goes on, so two threads ending together emit the signal
    // once.
    if (!d->transaction.compare_exchange_strong(expected, 0)) {
        qWarning() << "Settings::endTransaction - no transaction in progress";
        return;
    }
    emit d->transactionComplete();
    // Drops every connection to the signal, so each serves one transaction and must be made again
    // for the next.
    QObject::disconnect(d, &SettingsImpl::transactionComplete, nullptr, nullptr);
}

bool Settings::connectChanged(const Key &key, QObject *receiver, const char *slot)
{
    QMutexLocker lock(&d->notifierLock);
    // Inserts a null pointer for a key without listeners; the reference lets it be filled in
    // place.
    QSharedPointer<Notifier> &notifier = d->notifiers[key.index()];
    if (!notifier) {
        // The last holder may be a worker thread: the notifier is then deleted
        // by the thread it lives on.
        notifier.reset(new Notifier, [](Notifier *gone) {
            if (gone->thread() == QThread::currentThread())
                delete gone;
            else
                gone->deleteLater();
        });
        notifier->moveToThread(thread());
    }
    // Connected while the lock is held, so deleteNotifiers() cannot take the notifier out between
    // its creation and the connection. A slot on another thread than the writer's runs through
    // that thread's event loop.
    return bool(QObject::connect(notifier.data(), SIGNAL(changed(QVariant)), receiver, slot, Qt::AutoConnection));
}

void Settings::setStore(int id, Store *store)
{
    // The store learns the user before it is reachable, and outside the lock,
    // because a store may read settings while it loads.
    store->setUser(user());
    Store *old = nullptr;
    {
        QWriteLocker write(&d->storeLock);
        old = d->stores.value(id);
        d->stores.insert(id, store);
    }
    // The write lock has waited for readers of the old store, so nobody uses it now. Deleting it
    // unlocked lets its destructor call the service.
    delete old;
}

void Settings::setCurrentStore(int id)
{
    QWriteLocker write(&d->storeLock);
    // The id is not checked: without a store behind it, reads fall to session values and defaults.
    d->current = id;
}

int Settings::currentStore() const
{
    QReadLocker read(&d->storeLock);
    return d->current;
}

void Settings::setUser(const QString &user)
{
    QWriteLocker write(&d->storeLock);
    d->user = user;
}

QString Settings::user() const
{
    QReadLocker read(&d->storeLock);
    return d->user;
}

void Settings::shutdown()
{
    // Must come first, while the stores are still in the map. A second shutdown() finds no stores
    // and does nothing.
    sync();
    d->deleteNotifiers();
    for (Store *store : d->takeStores()) {
        store->shutdown();
        delete store;
    }
}

void Settings::setResetOnVersionChange(bool reset)
{
    qDebug() << "Settings::setResetOnVersionChange:" << reset;
    // migrate() reads this while instance() builds the service, so it must be set before the first
    // instance() call to affect that run.
    g_resetOnVersionChange = reset;
}

void Settings::migrate()
{
    static const Key versionKey("version");
    static const Key buildKey("build");
    const bool reset = g_resetOnVersionChange;
    qDebug() << "Settings::migrate:" << reset;

    const Version &running = Version::current();
    const QString runningBuild = BuildInfo::buildId();

    const QString storedBuild = value(buildKey, QString()).toString();
    // A changed build is only logged; clearing depends on the version alone.
    if (!storedBuild.isEmpty() && storedBuild != runningBuild)
        qDebug() << "build changed from" << storedBuild << "to" << runningBuild;

    if (reset) {
        const QString text = value(versionKey).toString();
        const Version stored = text.isEmpty() ? Version() : Version::fromString(text);
        // Tests for inequality, so going back to an older version clears the stores just as an
        // upgrade does.
        if (stored.isNull() || stored != running) {
            qDebug() << "version changed from" << stored << "to" << running << "- clearing settings.";
            clear();
        }
    }
    // Written after the clearing, which would otherwise wipe both entries.
    setValue(versionKey, running.toString());
    setValue(buildKey, runningBuild);
}
