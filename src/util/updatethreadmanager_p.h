#pragma once

#include <QAtomicInt>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QReadWriteLock>
#include <QTimer>
#include <QVarLengthArray>

#include <map>
#include <vector>

class UpdateThreadItem;

//! The update thread's state; lives on the update thread's stack.
class UpdateThreadImpl : public QObject
{
    Q_OBJECT

public:
    UpdateThreadImpl();
    ~UpdateThreadImpl() override;

    void addItem(UpdateThreadItem *item);
    void removeItem(UpdateThreadItem *item);
    void shutdown();

    QTimer m_timer;
    QReadWriteLock m_itemsLock;
    // The registered items in the order they were added (an item may be added more
    // than once), with each item's places beside them, so that removing one of a
    // hundred thousand items does not walk them all.
    std::map<quint64, UpdateThreadItem *> m_items;
    QHash<UpdateThreadItem *, QVarLengthArray<quint64, 1>> m_places;
    quint64 m_nextPlace = 0;
    QReadWriteLock m_currentLock;
    UpdateThreadItem *m_current = nullptr;
    QReadWriteLock m_removedLock;
    QSet<UpdateThreadItem *> m_removed;
    QAtomicInt m_shutdown { 0 };
    QAtomicInt m_complete { 0 };
    // Set while an immediate pass is queued and has not yet taken its list of
    // items: items added meanwhile ride on that pass instead of queueing their own
    // (one pass per added item made registering n items cost n passes over them).
    QAtomicInt m_passQueued { 0 };

public slots:
    void onTimeout();
};
