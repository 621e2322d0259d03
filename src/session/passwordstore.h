#pragma once

#include <QString>

//! Where a remembered password is kept: the system keyring, never the settings
//! file. Tests install a stand-in.
class PasswordStore
{
public:
    virtual ~PasswordStore() = default;

    //! Whether a keyring service answers at all.
    virtual bool isAvailable() = 0;
    //! Keeps the user's password; false (with the reason) when it could not.
    virtual bool write(const QString &user, const QString &password, QString *error) = 0;
    //! The kept password; empty when there is none or the keyring cannot be read.
    virtual QString read(const QString &user) = 0;
    virtual void remove(const QString &user) = 0;

    //! The installed store; the system keyring unless a test installed another.
    static PasswordStore *instance();
    //! Installs a store (not owned); null goes back to the system keyring.
    static void setInstance(PasswordStore *store);
};

//! The system keyring through QtKeychain, without its plain-text fall-back.
class KeyringPasswordStore : public PasswordStore
{
public:
    bool isAvailable() override;
    bool write(const QString &user, const QString &password, QString *error) override;
    QString read(const QString &user) override;
    void remove(const QString &user) override;
};
