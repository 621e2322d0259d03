#pragma once

#include "util/backgroundwork.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace Util {

//! Blocking requests of one owner (a job's REST calls, a router's) run one after
//! the other on a worker, in the order added, so that the owner's thread never
//! waits for a server; each result is handed back on the owner's thread, in
//! the same order. Work not yet done when the owner goes is dropped, and the
//! request under way is asked to stop (see BackgroundWork).
class SerialWork : public QObject
{
    Q_OBJECT

public:
    explicit SerialWork(QObject *parent = nullptr);
    ~SerialWork() override;

    //! Runs \a work on a worker once the work added before it has returned;
    //! \a apply then gets its result here, never from inside this call.
    template<typename T>
    void add(std::function<T()> work, std::function<void(const T &)> apply)
    {
        auto result = std::make_shared<T>();
        enqueue([work, result] { *result = work(); }, [apply, result] { apply(*result); });
    }
    //! \a apply in its turn among the results, with no work of its own.
    void addResult(std::function<void()> apply) { enqueue(nullptr, std::move(apply)); }
    //! Whether work is running or waiting its turn.
    bool isBusy() const { return m_busy; }

private:
    void enqueue(std::function<void()> work, std::function<void()> apply);
    void next();

    struct Item
    {
        std::function<void()> work;
        std::function<void()> apply;
    };
    QList<Item> m_queue;
    std::function<void()> m_applying;
    BackgroundWork m_run;
    bool m_busy = false;
};

} // namespace Util
