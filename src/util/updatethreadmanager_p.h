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

//! The registered items and the place of the pass among them. The manager owns
//! them, not the thread body, so that an item can leave at any time: while a
//! pass runs, while the thread ends and after it has ended.
class UpdateThreadItems
{
public:
    //! True when the caller should queue a pass (none is queued yet).
    bool add(UpdateThreadItem *item);
    //! \a onUpdateThread: the caller is the thread that runs the passes.
    void remove(UpdateThreadItem *item, bool onUpdateThread);
    //! One pass over the items registered when it starts; it ends early at an item
    //! removed meanwhile and once the thread is stopping.
    void pass();
    void stop() { m_stopping.storeRelease(1); }
    bool stopping() const { return m_stopping.loadAcquire(); }

private:
    QReadWriteLock m_itemsLock;
    // The registered items in the order they were added (an item may be added more
    // than once), with each item's places beside them, so that removing one of a
    // hundred thousand items does not walk them all.
    std::map<quint64, UpdateThreadItem *> m_items;
    QHash<UpdateThreadItem *, QVarLengthArray<quint64, 1>> m_places;
    quint64 m_nextPlace = 0;
    QReadWriteLock m_currentLock;
    UpdateThreadItem *m_current = nullptr;
    // The current item was destroyed from within its own update: the pass must
    // not touch it again.
    bool m_currentGone = false;
    QReadWriteLock m_removedLock;
    QSet<UpdateThreadItem *> m_removed;
    QAtomicInt m_stopping { 0 };
    // Set while an immediate pass is queued and has not yet taken its list of
    // items: items added meanwhile ride on that pass instead of queueing their own
    // (one pass per added item made registering n items cost n passes over them).
    QAtomicInt m_passQueued { 0 };
};

//! The update thread's timer and passes; lives on the update thread's stack.
class UpdateThreadImpl : public QObject
{
    Q_OBJECT

public:
    explicit UpdateThreadImpl(UpdateThreadItems &items);
    ~UpdateThreadImpl() override;

    void shutdown();

    UpdateThreadItems &m_items;
    QTimer m_timer;
    QAtomicInt m_shutdown { 0 };
    QAtomicInt m_complete { 0 };

public slots:
    void onTimeout();
};
