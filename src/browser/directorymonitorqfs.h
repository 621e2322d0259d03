#pragma once

#include <QDir>
#include <QObject>

//! Watches one folder and reports each file that arrives once it has settled (its
//! size held over one tick and it opens for reading), and each file that goes.
//! Changes are gathered for "monitor-timeout" ms before a pass; where the system
//! cannot watch the folder (some network shares) the folder is polled at that
//! interval instead. The first listing runs on a thread of its own, or is the
//! caller's; everything else, the signals included, on the thread that made the
//! monitor.
class DirectoryMonitorQFS : public QObject
{
    Q_OBJECT

public:
    enum FirstListing { ListOnThread, ListedByCaller };

    //! Watches \a directory from now on. With ListedByCaller the monitor takes
    //! the caller's own first listing (setListing), made after this: a file that
    //! arrives in between is either in that listing or reported, never lost, and
    //! never both.
    explicit DirectoryMonitorQFS(const QDir &directory, FirstListing first = ListOnThread);
    ~DirectoryMonitorQFS() override;

    //! The folder's files (bare names, hidden ones left out) as the caller listed
    //! them after making the monitor; only with ListedByCaller, once.
    void setListing(const QStringList &names);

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
