#pragma once

#include "util/settings.h"

namespace Kelm {

class SettingUpdateThreadManager;

//! The settings store that follows a user from workstation to workstation: the
//! user's values live in the "settings" schema, reads and writes go to a cache
//! at once, and a thread of its own writes changes back every ten seconds.
class SettingsStore : public Settings::Store
{
public:
    //! \a intervalMs is the time between background write passes.
    explicit SettingsStore(int intervalMs = 10000);
    ~SettingsStore() override;
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    void setUser(const QString &user) override;
    //! Hands the store its first user and starts loading that user's values on
    //! the update thread without waiting: a caller that must not wait for the
    //! database (the GUI thread) waits for isLoaded with its events going on,
    //! and setUser with the same user then returns at once.
    void startLoading(const QString &user);
    //! Whether the user's values are loaded (or could not be); never waits.
    bool isLoaded() const;
    void setValue(const QString &user, const QString &key, const QVariant &value) override;
    QVariant value(const QString &user, const QString &key) override;
    void remove(const QString &user, const QString &key) override;
    QList<Settings::Key> keys(const QString &group) override;
    void sync() override;
    //! Keeps the changes not written yet in the backlog file (see setBacklog) and
    //! asks the update thread to write them; never waits for the database.
    void syncWithoutWaiting() override;
    //! Where changes the database does not take are kept for the next start of
    //! the user on \a site; set before the user. What was kept under
    //! \a formerSite, the site's former name, is taken over once.
    void setBacklog(const QString &folder, const QString &site, const QString &formerSite = QString());
    //! The backlog file of \a user.
    QString backlogFile(const QString &user) const;
    void clear(const QString &user) override;
    void shutdown() override;
    QString fileName() const override;

    //! The stored form of a value: JSON text for plain scalars, a versioned
    //! binary stream for everything else.
    static QByteArray encodeValue(const QVariant &value);
    //! The value of a stored form; invalid for an empty or unreadable one.
    static QVariant decodeValue(const QByteArray &bytes);
    //! Reads the binary form (with or without its "kelm" header).
    static QVariant dataToQVariant(const QByteArray &bytes);

private:
    //! Stops the update thread and deletes the cache, unless the run is ending and
    //! the thread does not stop at once.
    void release();

    SettingUpdateThreadManager *m_manager;
};

} // namespace Kelm
