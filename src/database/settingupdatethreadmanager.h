#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>

namespace Kelm {

class SettingUpdateThreadImpl;

//! One cached setting of the database settings store.
struct SettingEntry
{
    int valueId = -1;
    int keyId = -1;
    QString key;
    QVariant value;
    bool dirty = true;
    bool removed = false;
    //! Taken by a write pass that has not ended: not known to be stored yet.
    bool writing = false;
};

//! The cache of the database settings store and the thread that loads it and
//! writes it back. The list lock guards the cache and is never held while a
//! statement runs; the pass lock keeps passes one at a time.
class SettingUpdateThreadManager : public QThread
{
    Q_OBJECT
public:
    explicit SettingUpdateThreadManager(int intervalMs, QObject *parent = nullptr);
    ~SettingUpdateThreadManager() override;

    //! Makes \a user the cache's user: the first call starts the thread, a new
    //! user writes the old user's changes and loads the new user's values.
    void handUser(const QString &user);
    //! Waits until the cache holds the current user's values (or loading failed).
    void waitLoaded();
    //! Whether the cache holds the current user's values (or loading failed); never waits.
    bool isLoaded();

    void setValue(const QString &key, const QVariant &value);
    QVariant value(const QString &key);
    void remove(const QString &key);
    void removeAll();
    QStringList keys(const QString &group);

    //! Where the changes the database has not taken are kept for this user's next
    //! start on \a site: a file of its own per site and user in \a folder. Set
    //! before the first user is handed over; without it nothing is kept. The file
    //! an earlier version kept under \a formerSite, this site's former name, is
    //! taken over once when this site has none yet (and set aside, never read
    //! again, when it has).
    void setBacklog(const QString &folder, const QString &site, const QString &formerSite = QString());
    //! The backlog file of \a user (empty without a backlog folder).
    QString backlogFile(const QString &user) const;
    //! Runs a pass on the calling thread when the update thread is up; at the end
    //! of the run the update thread runs it, waited for up to endOfRunWaitMs.
    void sync();
    //! Keeps what is not written yet in the backlog and asks the update thread
    //! for a pass; never waits for the database.
    void syncWithoutWaiting();
    //! Keeps unwritten entries in the backlog (with a warning) and empties the cache.
    void shutdownCache();
    //! Ends the update thread's event loop and waits up to \a waitMs for the
    //! thread; false when it is still inside a pass.
    bool stop(unsigned long waitMs);
    //! How long the end of the run waits for a pass already under way, on the
    //! thread that syncs and for the update thread to stop.
    static constexpr unsigned long endOfRunWaitMs = 1000;

    //! One pass: a load pass while the cache is empty and not loaded, else a
    //! write pass. Runs on whichever thread calls it.
    void updatePass();

protected:
    void run() override;

private:
    //! A pass as updatePass(); \a write false stops after loading.
    void runPass(bool write);
    //! Takes the pass lock; at the end of the run gives up (false) after
    //! endOfRunWaitMs rather than wait for a pass held by a silent server.
    bool takePassLock();
    void loadPass(int userId);
    void writePass(int userId);
    SettingEntry *find(const QString &key);
    void markLoaded();
    //! Opens the calling thread's connection with one attempt; false (with one
    //! warning per outage) when the server cannot be reached.
    bool connectOnce();
    //! Asks the update thread for a pass and waits up to \a waitMs for it to end.
    bool requestPass(unsigned long waitMs);
    void passRequestDone(quint64 ticket);
    //! Writes the unwritten entries to the user's backlog file, or removes the
    //! file when there are none.
    void keepBacklog();
    //! Takes the current user's backlog into the cache as changes to write.
    void takeBacklog();
    //! Moves the backlog kept under the site's former name to the current one.
    void takeOverFormerBacklog(const QString &fileName, const QString &user);
    QString backlogFileOf(const QString &site, const QString &user) const;

    friend class SettingUpdateThreadImpl;
    QMutex m_passLock;
    QMutex m_listLock;
    QList<SettingEntry *> m_entries;
    QString m_user;
    SettingUpdateThreadImpl *m_worker = nullptr;
    QMutex m_loadLock;
    QWaitCondition m_loaded;
    bool m_isLoaded = false;
    bool m_cacheLoaded = false;
    std::atomic<bool> m_unreachable{false};
    int m_intervalMs;
    QString m_backlogFolder;
    QString m_site;
    QString m_formerSite;
    QMutex m_requestLock;
    QWaitCondition m_requestDone;
    quint64 m_requested = 0;
    quint64 m_done = 0;
    std::atomic<bool> m_endStuck{false};
    bool m_cacheGone = false; //!< emptied at the end of the run (under the list lock)
};

//! Lives on the update thread and runs a pass at every tick of its timer.
class SettingUpdateThreadImpl : public QObject
{
    Q_OBJECT
public:
    SettingUpdateThreadImpl(SettingUpdateThreadManager *manager, int intervalMs);

public slots:
    void onTimeout();
    void onRequest(quint64 ticket);

public:
    SettingUpdateThreadManager *m_manager;
    QTimer m_timer;
};

} // namespace Kelm
