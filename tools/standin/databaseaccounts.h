#pragma once

#include "clients/rpc/adminservicedetails.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

namespace StandIn {

class SiteDatabase;

//! A database account for each user of the site, so that the database refuses
//! what the user may not change by the same rules as the REST side: another
//! user's log entries and settings, clip records, projects and custom fields
//! without the right. Triggers on the clients' schemas look the connecting
//! account up in `kelm_site.db_accounts` (one indexed row: its user and rights)
//! and refuse the row's change with SQLSTATE 45000; an account not listed there
//! (the site's own) is not checked. The rights are kept in step with the users'
//! records, so a change of rights holds at the next statement.
class DatabaseAccounts
{
public:
    //! What the site's user records give a user: its id (-1: no record) and rights.
    struct Grant
    {
        int userId = -1;
        bool metadataWrites = false;
        bool allMetadataWrites = false;
        bool projectWrites = false;
        bool deletion = false;
        bool administrator = false;
    };
    using GrantOf = std::function<Grant(const QString &user)>;

    //! \a server: the address and port the accounts are handed out with.
    DatabaseAccounts(SiteDatabase &database, const iadmin::ServiceDetails &server, GrantOf grantOf);

    //! Makes the accounts' table and the checking triggers on every table of the
    //! clients' schemas (made anew at each start); false (with \a error) when
    //! the site's database user may not.
    bool prepare(QString *error);
    //! Makes \a user's account with a new password for this run (once); the
    //! details to hand out, or invalid ones when it could not be made.
    iadmin::ServiceDetails account(const QString &user);
    //! Writes every account's rights again from the users' records.
    void refresh();

    //! The accounts' names on the server ("kelm_u_" and a number).
    static QString prefix();
    //! The client schemas the accounts may read and write rows of.
    QStringList schemas() const { return m_schemas; }

private:
    bool storeGrant(const QString &account, const QString &user);

    SiteDatabase &m_database;
    iadmin::ServiceDetails m_server;
    GrantOf m_grantOf;
    QStringList m_schemas;
    QMutex m_mutex;
    //! By site user: the account made for this run.
    QHash<QString, iadmin::ServiceDetails> m_accounts;
    int m_unrecorded = 0;
};

} // namespace StandIn
