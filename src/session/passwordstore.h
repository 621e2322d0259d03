#pragma once

#include <QString>

#include <functional>

class QObject;

//! What the keyring said to one request. A failure is kept apart from an entry
//! that is not there: only the failure earns a warning.
struct PasswordAnswer
{
    enum Outcome { Done, NotFound, Failed };
    Outcome outcome = Failed;
    //! The password a read found (Done only).
    QString password;
    //! Why the keyring failed; never holds the password.
    QString error;

    static PasswordAnswer done(const QString &password = QString()) { return { Done, password, QString() }; }
    static PasswordAnswer notFound() { return { NotFound, QString(), QString() }; }
    static PasswordAnswer failed(const QString &error) { return { Failed, QString(), error }; }
};

//! Where a remembered password is kept: the system keyring, never the settings
//! file. A store is only ever asked on the keyring thread (see Keyring below),
//! one request at a time; it answers through the reply on that thread, at once
//! or later, exactly once. Tests install a stand-in.
class PasswordStore
{
public:
    using Reply = std::function<void(const PasswordAnswer &)>;

    virtual ~PasswordStore() = default;

    //! Done when a keyring service answers at all.
    virtual void probe(const Reply &reply) = 0;
    //! Done with the kept password, NotFound when none is kept for the user.
    virtual void read(const QString &user, const Reply &reply) = 0;
    virtual void write(const QString &user, const QString &password, const Reply &reply) = 0;
    //! Done also when nothing was kept for the user.
    virtual void remove(const QString &user, const Reply &reply) = 0;

    //! The installed store; the system keyring unless a test installed another.
    static PasswordStore *instance();
    //! Installs a store (not owned); null goes back to the system keyring.
    static void setInstance(PasswordStore *store);
};

//! The system keyring through QtKeychain, without its plain-text fall-back.
class KeyringPasswordStore : public PasswordStore
{
public:
    void probe(const Reply &reply) override;
    void read(const QString &user, const Reply &reply) override;
    void write(const QString &user, const QString &password, const Reply &reply) override;
    void remove(const QString &user, const Reply &reply) override;
};

//! The keyring can take long to answer: with its daemon stopped or hung each
//! D-Bus call waits out its 25 s time-out, and a locked keyring waits for the
//! user to type its own password, which no fixed bound may cut short. So no
//! window asks the store itself: these functions hand each request to a thread
//! of its own, which asks the installed store one request at a time in the order
//! asked. Each answer comes back queued on the receiver's thread, in that order,
//! and not at all once the receiver has gone; without a receiver it runs on the
//! keyring thread (it may then touch only thread-safe services, the settings).
namespace Keyring {

using Answer = std::function<void(const PasswordAnswer &)>;

void probe(QObject *receiver, const Answer &answer);
void read(const QString &user, QObject *receiver, const Answer &answer);
void write(const QString &user, const QString &password, QObject *receiver, const Answer &answer);
void remove(const QString &user, QObject *receiver, const Answer &answer);

//! Requests asked and not yet answered.
int pending();

//! The end of the run: waits at most \a drainMs for the requests in hand (a
//! remembered login being stored), then ends the keyring thread without waiting
//! for a keyring that does not answer. From then on every request fails at once.
//! Call it on the application's thread; returns whether every request ended.
bool shutdown(int drainMs);

} // namespace Keyring
