#pragma once

#include <QMutex>
#include <QThread>

#include <memory>

class UpdateThreadImpl;
class UpdateThreadItem;
class UpdateThreadItems;

//! Runs periodic passes over the registered items on a thread of its own. Stop it
//! with shutdown() followed by destruction (which waits for the thread).
class UpdateThreadManager : public QThread
{
    Q_OBJECT

public:
    explicit UpdateThreadManager(QObject *parent = nullptr);
    ~UpdateThreadManager() override;

    //! Milliseconds between passes; read once when the thread starts.
    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }

    //! True once the thread body accepts items, until it has ended.
    bool isReady() const;

    //! Registers an item (no duplicate check) and asks for a pass at once.
    void addItem(UpdateThreadItem *item);
    //! Unregisters every entry of the item and returns only when no pass is updating
    //! it: no pass calls it afterwards. Sound at any time, also while the thread ends
    //! and after; called from within the item's own update (it is being destroyed
    //! there) it returns at once and the pass lets go of the item.
    void removeItem(UpdateThreadItem *item);

    //! Asks the thread to end without waiting for it: a pass in progress ends after
    //! its current item and no other pass updates anything.
    void shutdown();

protected:
    void run() override;

private:
    const std::unique_ptr<UpdateThreadItems> m_items;
    // Guards the worker pointer and the worker's lifetime: the thread body owns the
    // worker and clears the pointer before it goes.
    mutable QMutex m_workerMutex;
    UpdateThreadImpl *m_worker = nullptr;
    int m_interval = 10000;
};
