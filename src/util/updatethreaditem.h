#pragma once

#include <QMutex>

//! Something the update thread writes back periodically. An item must be removed from
//! its manager (UpdateThreadManager::removeItem) before it is destroyed.
class UpdateThreadItem
{
public:
    UpdateThreadItem() = default;
    UpdateThreadItem(const UpdateThreadItem &) = delete;
    UpdateThreadItem &operator=(const UpdateThreadItem &) = delete;
    virtual ~UpdateThreadItem();

    //! Writes the item's pending changes; true when they were written.
    virtual bool update() = 0;
    //! What a periodic pass runs: update(), unless the item holds its next try
    //! back (a write that failed waits before it is tried again).
    virtual bool updateForPass() { return update(); }

    //! Runs update() on the calling thread, never at the same time as a pass does.
    bool updateNow();

private:
    friend class UpdateThreadItems;
    QMutex m_mutex;
};
