#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

//! The program's one configuration service. Keys are registered names;
//! `value` consults the session values, then a store, then the caller's
//! default, then the registered default. Every member may be called from any
//! thread; change signals are emitted on the writing thread.
class Settings : public QObject
{
    Q_OBJECT

public:
    //! A registered key name, held as its index in the process-wide registry.
    class Key
    {
    public:
        Key() = default;
        Key(const char *name);
        Key(const QString &name);
        //! The key "<group>/<sub-key>".
        Key(const Key &group, const Key &subKey);

        int index() const { return m_index; }
        QString toString() const;
        bool operator==(const Key &other) const { return m_index == other.m_index; }
        bool operator!=(const Key &other) const { return m_index != other.m_index; }

    private:
        qint32 m_index = -1;
    };

    //! Where values live. The service owns an installed store; stores are
    //! called from any thread and must be safe for that.
    class Store
    {
    public:
        virtual ~Store();
        virtual void setUser(const QString &user) = 0;
        virtual void setValue(const QString &user, const QString &key, const QVariant &value) = 0;
        //! An invalid value when the key has none.
        virtual QVariant value(const QString &user, const QString &key) = 0;
        virtual void remove(const QString &user, const QString &key) = 0;
        //! The keys directly under the group.
        virtual QList<Key> keys(const QString &group) = 0;
        virtual void sync() = 0;
        //! As sync(), for a caller that must not wait for a server (the window as
        //! it closes): what the store cannot write at once it keeps for later.
        virtual void syncWithoutWaiting();
        virtual void clear(const QString &user) = 0;
        //! Ends any background work; called before the store is deleted at shutdown.
        virtual void shutdown();
        virtual QString fileName() const;
    };

    enum StoreId { CurrentStore = 0, LocalStore = 1, DatabaseStore = 2, SessionStore = 3 };

    //! Mode 1 writes text as "#%@@" + Base64 of its UTF-8 bytes. This only keeps
    //! a value from being read at a glance; it is no protection and must never
    //! be used for passwords, tokens or keys.
    enum Mode { Plain = 0, Encoded = 1 };

    static Settings *instance();

    QVariant value(const Key &key, const QVariant &defaultValue = QVariant(), int store = CurrentStore) const;
    void setValue(const Key &key, const QVariant &value, int store = CurrentStore, int mode = Plain);
    //! Registers the key's default once; a second default is refused (false).
    static bool setDefault(const Key &key, const QVariant &value, int mode = Plain);
    void remove(const Key &key);
    QList<Key> keys(const Key &group) const;
    //! Clears the current user's values in every store (not the session values).
    void clear();
    void sync();
    //! Asks every store to write its changes without waiting for a server.
    void syncWithoutWaiting();

    void beginTransaction();
    void endTransaction();

    //! Connects the receiver's slot (a SLOT() signature taking a QVariant) to
    //! the key's change announcements.
    bool connectChanged(const Key &key, QObject *receiver, const char *slot);

    //! Installs a store under an id (deleting the one there), telling it the user.
    void setStore(int id, Store *store);
    void setCurrentStore(int id);
    int currentStore() const;
    void setUser(const QString &user);
    QString user() const;
    //! Writes out, ends and deletes every store; afterwards reads give defaults.
    void shutdown();

    static void setResetOnVersionChange(bool reset);
    //! Brings "version" and "build" up to date, clearing the stores first when
    //! the version changed and the reset flag is set.
    void migrate();

    static QString encode(const QString &text);
    //! The decoded text of an encoded value; other values are returned as they are.
    static QVariant decode(const QVariant &value);

signals:
    void settingChanged(Settings::Key key, QVariant value);

private:
    Settings();
    ~Settings() override;
    void initialise();

    class SettingsImpl;
    SettingsImpl *d;
};

Q_DECLARE_METATYPE(Settings::Key)
