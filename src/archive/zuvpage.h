#pragma once

#include "archive/zuvjob.h"
#include "assets/zuvrestoreentry.h"

#include <QWidget>

namespace Storage {
class Server;
}

namespace Zuv {

class Server;

//! The archive server's restore jobs, one editor per job stacked top to
//! bottom with one current; turns a list of clip pieces into a new job.
class ZuvPage : public QWidget
{
    Q_OBJECT

public:
    class ZuvPagePrivate;

    //! \a server defaults to the process-wide archive connection, \a spaces to
    //! the process-wide storage server.
    explicit ZuvPage(QWidget *parent = nullptr, Server *server = nullptr, Storage::Server *spaces = nullptr);
    ~ZuvPage() override;

    //! The jobs shown, top to bottom.
    QList<ZuvJobPtr> jobs() const;
    //! The current item's job, or null.
    ZuvJobPtr currentJob() const;

signals:
    void currentJobChanged(Zuv::ZuvJobPtr job);
    void activate();

public slots:
    //! Asks the archive server for a job of \a entries and returns at once: false
    //! when there is nothing to restore. Once the server has made the job, it is
    //! filled, shown as the current item and activate() is emitted; a refusal
    //! shows nothing (with a warning).
    bool createRestoreJob(const QString &name, const Zuv::ZuvRestoreEntryList &entries);

private:
    ZuvPagePrivate *d;
};

} // namespace Zuv
