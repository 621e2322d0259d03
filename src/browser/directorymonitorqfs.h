#pragma once

#include <QDir>
#include <QObject>

//! Watches one folder and reports each file that arrives once it has settled (its
//! size held over one tick and it opens for reading), and each file that goes.
//! Changes are gathered for "monitor-timeout" ms before a pass; where the system
//! cannot watch the folder (some network shares) the folder is polled at that
//! interval instead. The first listing runs on a thread of its own; everything
//! else, the signals included, on the thread that made the monitor.
class DirectoryMonitorQFS : public QObject
{
    Q_OBJECT

public:
    explicit DirectoryMonitorQFS(const QDir &directory);
    ~DirectoryMonitorQFS() override;

    //! Whether the first listing is done (tests).
    bool isListed() const;
    //! Whether the folder is polled because it cannot be watched (tests).
    bool isPolling() const;

signals:
    //! A bare file name, no folder.
    void fileAdded(QString name);
    void fileRemoved(QString name);

private:
    class DirectoryMonitorQFSPrivate;
    DirectoryMonitorQFSPrivate *d;
};
