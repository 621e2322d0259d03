#pragma once

#include <QMutex>
#include <QThread>

class UpdateThreadImpl;
class UpdateThreadItem;

//! Runs periodic passes over the registered items on a thread of its own. Stop it
//! with shutdown() followed by destruction.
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
    //! Unregisters every entry of the item and returns only when no pass is updating it.
    void removeItem(UpdateThreadItem *item);

    void shutdown();

protected:
    void run() override;

private:
    UpdateThreadImpl *worker() const;

    // Guards the worker pointer and the worker's lifetime against the destructor's
    // look at its flags while the thread body tears it down.
    mutable QMutex m_workerMutex;
    UpdateThreadImpl *m_worker = nullptr;
    int m_interval = 10000;
};
