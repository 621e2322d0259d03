#pragma once

#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QVariant>

#include <atomic>

#include "util/settings.h"

//! One per key with listeners; announces the key's new value.
class Notifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void changed(QVariant value);
};

class Settings::SettingsImpl : public QObject
{
    Q_OBJECT

public:
    explicit SettingsImpl(Settings *owner);
    ~SettingsImpl() override;

    void deleteNotifiers();
    //! Removes every store and hands them back, in ascending id.
    QList<Settings::Store *> takeStores();

    //! The key's notifier, held so that a shutdown on another thread cannot
    //! delete it while it emits; null when nobody listens.
    QSharedPointer<Notifier> notifier(int key) const;
    void announce(int key, const QVariant &value) const;

    // Notifiers are emitted outside the lock, from a held reference.
    mutable QMutex notifierLock;
    QMap<int, QSharedPointer<Notifier>> notifiers;
    std::atomic<int> transaction{0};

    // Guards the fields below; store calls run under the read side, so no
    // store is deleted while in use.
    mutable QReadWriteLock storeLock{QReadWriteLock::Recursive};
    int current = Settings::LocalStore;
    QString user;
    QMap<int, Settings::Store *> stores;

signals:
    void transactionComplete();
};
