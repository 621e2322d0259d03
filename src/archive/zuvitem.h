#pragma once

#include "archive/zuvjob.h"

#include <QWidget>

namespace Storage {
class Server;
}

namespace Zuv {

//! The editor of one restore job: its name, start button and progress in a
//! header, and the details of when the restore runs, the media space it goes
//! to, the folder inside it and whether partial restores link to their masters.
class ZuvItem : public QWidget
{
    Q_OBJECT

public:
    class ZuvItemPrivate;

    //! \a spaces defaults to the process-wide storage server.
    explicit ZuvItem(QWidget *parent = nullptr, Qt::WindowFlags flags = {}, Storage::Server *spaces = nullptr);
    ~ZuvItem() override;

    void setJob(const ZuvJobPtr &job);
    ZuvJobPtr job() const;
    void setActive(bool active);
    bool isActive() const;

signals:
    //! The header was clicked or the settings button toggled.
    void headerClicked();

private:
    ZuvItemPrivate *d;
};

} // namespace Zuv
