#pragma once

#include "assets/clip.h"
#include "data/logentrydata.h"
#include "database/field.h"

#include <QHash>
#include <QSet>
#include <QReadWriteLock>
#include <QThread>
#include <QTimer>

#include <functional>

class AssetEntry;

//! The values that complete an entry narrowed to a log entry by id alone.
struct EntryCompletion
{
    Media::Timecode in;
    Media::Timecode out;
    QString comment;
    QString name;
    QString thumbnailPath;
};
Q_DECLARE_METATYPE(EntryCompletion)

//! The worker of a store's entry-update thread: follows the live assets behind the
//! store's entries and reports their changes, and completes clip entries that a
//! search narrowed to a log entry by id alone. It never touches an entry: it keeps
//! what it needs of each when the entry is handed over, and sends the completed
//! values to the store, which writes them on the GUI thread.
class AssetDataStoreEntryUpdateThreadImpl : public QObject
{
    Q_OBJECT

public:
    //! Fetches a log entry by id (on the worker's thread); the metadata service by default.
    using LogEntryFetcher = std::function<Kelm::LogEntryData(int)>;

    AssetDataStoreEntryUpdateThreadImpl();

    //! Called on the GUI thread, which owns \a entry.
    void addEntry(AssetEntry *entry);
    void removeEntry(AssetEntry *entry);
    void clearEntries();
    bool isTimerActive() const;
    static void setLogEntryFetcher(LogEntryFetcher fetcher);
    //! On the worker's thread, before it ends: the worker goes to \a target.
    void shutDown(QThread *target);

signals:
    void entryChanged(AssetEntry *entry, Kelm::Field field);
    void entryCompleted(AssetEntry *entry, EntryCompletion values);

private slots:
    void onStartTimer();
    void onTimeout();

private:
    struct Followed
    {
        AssetEntry *entry = nullptr;
        Kelm::AssetPtr asset;
        Kelm::ClipPtr clip;
        int logEntryId = -1;
        int markerId = -1;
        //! A narrowed entry still without its times.
        bool incomplete = false;
        //! Fetches of its log entry that failed in a row, and the passes still
        //! to let go by before the next one.
        int failures = 0;
        int passesToWait = 0;
    };
    void reportChange(const QObject *asset, Kelm::Field field);
    //! True the first time an asset is followed (called under the lock).
    bool firstFollow(QObject *asset);

    QTimer m_timer;
    mutable QReadWriteLock m_lock;
    //! Found by entry and by asset: a store of many entries must not scan them
    //! all for each entry added or each asset that changes.
    QHash<AssetEntry *, Followed> m_entries;
    QMultiHash<const QObject *, AssetEntry *> m_byAsset;
    //! The assets whose signals reach the worker; an asset leaves when destroyed.
    QSet<const QObject *> m_connected;
};

//! The thread of a store's entry-update worker. The worker exists from the
//! constructor on, so entries can be handed to it at once.
class AsetDataStoreEntryUpdateThreadManager : public QThread
{
    Q_OBJECT

public:
    explicit AsetDataStoreEntryUpdateThreadManager(QObject *parent = nullptr);
    ~AsetDataStoreEntryUpdateThreadManager() override;

    AssetDataStoreEntryUpdateThreadImpl *worker() const { return m_worker; }
    void clearEntries();

signals:
    void entryChanged(AssetEntry *entry, Kelm::Field field);
    void entryCompleted(AssetEntry *entry, EntryCompletion values);

private:
    AssetDataStoreEntryUpdateThreadImpl *m_worker;
};
