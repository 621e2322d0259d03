#pragma once

#include <QDeadlineTimer>
#include <QMimeData>
#include <QStringList>

#include <functional>
#include <memory>

namespace Util {
class BackgroundWork;
}

//! The payload of a drag whose files (the editing-system interchange files) need
//! servers and the database to be written: the drag starts at once with its
//! other formats while a worker writes the files. The files travel as the
//! drag's URLs (after any URLs set directly), in the order they were promised.
//! The first request for them (a drop, or a panel the drag passes over) starts
//! the one bounded wait of the drag (dropWaitMs()); files still not ready by
//! then are left out, with a warning, and offered again once written.
class PromisedDragFiles : public QMimeData
{
    Q_OBJECT

public:
    //! Writes the files of one dragged item and gives their paths (none when
    //! none was made; empty paths are left out). Runs on the
    //! worker: it must not touch objects of the GUI thread other than through
    //! what it captured.
    using FileMaker = std::function<QStringList()>;
    //! Called on the GUI thread when files are promised; what it returns runs
    //! first on the worker (the export hands over the state its makers read).
    using Preparation = std::function<std::function<void()>()>;

    PromisedDragFiles();
    //! A worker still writing is asked to stop; the application's end waits for it.
    ~PromisedDragFiles() override;

    //! Starts writing the files on a worker; once per drag.
    void promiseFiles(const QList<FileMaker> &makers);
    //! Whether the promised files have all been written (or given up on).
    bool filesReady() const;
    //! Blocks at most \a timeoutMs for the files; whether they are ready. Never
    //! on the GUI thread outside a drop.
    bool waitForFiles(int timeoutMs) const;

    //! The longest a drop waits for files still being written: 1000 ms.
    static int dropWaitMs();
    //! An empty function removes the registered one.
    static void setPreparation(const Preparation &prepare);

    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString &mimeType, QVariant::Type type) const override;

private:
    struct Promise;
    std::shared_ptr<Promise> m_promise;
    Util::BackgroundWork *m_work = nullptr;
    //! The end of the drag's one wait; not running before the first request.
    mutable QDeadlineTimer m_waitEnds{QDeadlineTimer::Forever};
    mutable bool m_warned = false;
};
