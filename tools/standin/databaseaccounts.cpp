#include "standin/databaseaccounts.h"

#include "standin/sitedatabase.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QVariant>

namespace StandIn {

namespace {

// The rights an account's row carries, as bits the triggers test.
enum RightBit : int {
    MetadataBit = 1,
    AllMetadataBit = 2,
    ProjectBit = 4,
    DeletionBit = 8,
    AdministratorBit = 16,
};

const char *const accountsTable =
    "CREATE TABLE IF NOT EXISTS kelm_site.db_accounts (account VARCHAR(80) CHARACTER SET ascii NOT NULL PRIMARY KEY, "
    "username VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, rights INT NOT NULL) ENGINE=InnoDB";

const QString triggerPrefix = QStringLiteral("kelm_site_check_");

//! How a table's rows are checked.
enum class Rule {
    LogEntry,       // by the owner of the log entry the row names ("entry_id")
    LogEntryCustom, // the same, by "log_entry_id"
    SettingsValue,  // by the name of the settings user the row names
    SettingsUser,   // by the row's own name
    SettingsKey,    // keys are shared: added by anyone, changed by an administrator
    Marker,         // a capture's marker: made by anyone, changed with the right to write metadata
    MarkerValues,   // a capture marker's custom values: as the marker, and filled in once by anyone
    ClipRecord,     // written with the right to write metadata, removed with the right to delete
    Project,
    Metadata,
    Administration,
};

Rule ruleOf(const QString &schema, const QString &table)
{
    static const QStringList clipTables{ QStringLiteral("assets"),        QStringLiteral("clips"),
                                         QStringLiteral("files"),         QStringLiteral("images"),
                                         QStringLiteral("clip_meta_data"), QStringLiteral("video_essence"),
                                         QStringLiteral("audio_essence"), QStringLiteral("data_essence") };
    if (table == QLatin1String("version") || schema == QLatin1String("admin"))
        return Rule::Administration;
    if (schema == QLatin1String("settings")) {
        if (table == QLatin1String("settings_values"))
            return Rule::SettingsValue;
        if (table == QLatin1String("users"))
            return Rule::SettingsUser;
        if (table == QLatin1String("settings_keys"))
            return Rule::SettingsKey;
        return Rule::Administration;
    }
    if (schema == QLatin1String("quillmere")) {
        if (table == QLatin1String("logging"))
            return Rule::LogEntry;
        if (table == QLatin1String("markers"))
            return Rule::Marker;
        if (clipTables.contains(table))
            return Rule::ClipRecord;
        // The site's own description, which only the site writes.
        if (table == QLatin1String("sites") || table == QLatin1String("media_spaces"))
            return Rule::Administration;
        return Rule::Metadata;
    }
    if (schema == QLatin1String("kelm_custom") && table == QLatin1String("link_custom_log_entry_data"))
        return Rule::LogEntryCustom;
    if (schema == QLatin1String("kelm_custom") && table == QLatin1String("link_custom_marker_data"))
        return Rule::MarkerValues;
    // A sequence is edited material, as a clip's metadata is.
    if (schema == QLatin1String("kelm_bins")
        && (table == QLatin1String("sequences") || table == QLatin1String("playlist_extended_entries")))
        return Rule::Metadata;
    if (schema == QLatin1String("kelm_bins"))
        return Rule::Project;
    return Rule::Metadata;
}

//! \a madeOnly: a row is refused too when its entry has no record (yet), or one
//! without an author: values put under an entry not made yet would show in the
//! entry of whoever makes it next, and REST lets only a user who may change
//! every entry change one without an author.
QString logOwnerRefused(const QString &row, const char *column, bool madeOnly)
{
    return QStringLiteral("((r & %1) = 0 AND %4((SELECT JSON_VALUE(k.body, '$.user') FROM kelm_site.records k "
                          "WHERE k.collection = 'log_entries' AND k.id = %2.%3) %5 who))")
        .arg(AllMetadataBit)
        .arg(row, QLatin1String(column), QLatin1String(madeOnly ? "NOT " : ""),
             QLatin1String(madeOnly ? "<=>" : "<>"));
}

//! The condition under which the row (\a row: NEW or OLD) is refused.
QString refusedRow(Rule rule, char event, const QString &row, const QStringList &columns)
{
    switch (rule) {
    case Rule::LogEntry:
        return logOwnerRefused(row, "entry_id", false);
    case Rule::LogEntryCustom:
        return logOwnerRefused(row, "log_entry_id", true);
    case Rule::SettingsValue:
        return QStringLiteral("NOT ((SELECT s.user FROM settings.users s WHERE s.user_id = %1.user_id) <=> who)").arg(row);
    case Rule::SettingsUser:
        return QStringLiteral("NOT (%1.user <=> who)").arg(row);
    case Rule::SettingsKey:
        return event == 'i' ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
    case Rule::Marker:
    case Rule::MarkerValues:
        return event == 'i' ? QStringLiteral("FALSE") : QStringLiteral("(r & %1) = 0").arg(MetadataBit);
    case Rule::ClipRecord:
        return QStringLiteral("(r & %1) = 0").arg(event == 'd' ? DeletionBit : MetadataBit);
    case Rule::Project:
        // A project that has an owner is arranged by its owner (or an administrator).
        if (columns.contains(QLatin1String("project_id")))
            return QStringLiteral("((r & %1) = 0 OR COALESCE((SELECT JSON_VALUE(k.body, '$.owner_name') FROM "
                                  "kelm_site.records k WHERE k.collection = 'projects' AND k.id = %2.project_id), '') "
                                  "NOT IN ('', who))")
                .arg(ProjectBit)
                .arg(row);
        return QStringLiteral("(r & %1) = 0").arg(ProjectBit);
    case Rule::Metadata:
        return QStringLiteral("(r & %1) = 0").arg(MetadataBit);
    case Rule::Administration:
        break;
    }
    return QStringLiteral("TRUE");
}

QString quoted(const QString &name)
{
    QString text = name;
    return QLatin1Char('`') + text.replace(QLatin1Char('`'), QLatin1String("``")) + QLatin1Char('`');
}

//! The change of a row that a user without the table's right still makes, as
//! the client makes it for a right the user holds; empty for none. A capture
//! marker's values row is made empty with its marker, and filled in next; a
//! clip's asset row takes a new revision when a marker of it is made, so that
//! the clip's readers look again.
QString changeExempted(Rule rule, const QString &schema, const QString &table, const QStringList &columns)
{
    QStringList same;
    if (rule == Rule::MarkerValues) {
        for (const QString &column : columns) {
            same << (column == QLatin1String("marker_id")
                         ? QStringLiteral("OLD.marker_id <=> NEW.marker_id")
                         : QStringLiteral("OLD.%1 IS NULL").arg(quoted(column)));
        }
    } else if (rule == Rule::ClipRecord && schema == QLatin1String("quillmere") && table == QLatin1String("assets")
               && columns.contains(QLatin1String("revision"))) {
        for (const QString &column : columns) {
            if (column != QLatin1String("revision") && column != QLatin1String("last_modified"))
                same << QStringLiteral("OLD.%1 <=> NEW.%1").arg(quoted(column));
        }
        same << QStringLiteral("NEW.revision <=> IF(OLD.revision IS NULL OR OLD.revision < 1, 1, OLD.revision + 1)");
    }
    return same.join(QLatin1String(" AND "));
}

//! The trigger that checks one event of one table: two lookups by primary key
//! a row at most, whatever the site's size.
QString triggerText(const QString &schema, const QString &table, char event, const QStringList &columns)
{
    const Rule rule = ruleOf(schema, table);
    QString refused;
    const char *when = "INSERT";
    if (event == 'i') {
        refused = refusedRow(rule, event, QStringLiteral("NEW"), columns);
    } else if (event == 'u') {
        when = "UPDATE";
        refused = QStringLiteral("(%1) OR (%2)").arg(refusedRow(rule, event, QStringLiteral("OLD"), columns),
                                                     refusedRow(rule, event, QStringLiteral("NEW"), columns));
        const QString exempted = changeExempted(rule, schema, table, columns);
        if (!exempted.isEmpty())
            refused = QStringLiteral("(%1) AND NOT (%2)").arg(refused, exempted);
    } else {
        when = "DELETE";
        refused = refusedRow(rule, event, QStringLiteral("OLD"), columns);
    }
    QString label = QStringLiteral("%1.%2").arg(schema, table);
    label.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral(
               "CREATE OR REPLACE TRIGGER %1.%2 BEFORE %3 ON %1.%4 FOR EACH ROW BEGIN "
               "DECLARE who VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT NULL; "
               "DECLARE r INT DEFAULT 0; "
               "DECLARE message VARCHAR(512) DEFAULT ''; "
               // An account not listed is the site's own, and a server without the
               // site's schema has no site that hands accounts out.
               "DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END; "
               "DECLARE CONTINUE HANDLER FOR SQLSTATE '42S02' SET who = NULL; "
               "SELECT a.username, a.rights INTO who, r FROM kelm_site.db_accounts a "
               "WHERE a.account = SUBSTRING_INDEX(USER(), '@', 1); "
               "IF who IS NOT NULL AND (r & %5) = 0 AND (%6) THEN "
               "SET message = CONCAT('Forbidden: ', who, ' may not do this (%7)'); "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = message; "
               "END IF; END")
        .arg(quoted(schema), quoted(triggerPrefix + QLatin1Char(event) + QLatin1Char('_') + table),
             QLatin1String(when), quoted(table))
        .arg(AdministratorBit)
        .arg(refused, label);
}

QString newPassword()
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 24; ++i)
        password.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    return password;
}

//! The server's stored form of a password for its native sign-in: "*" and the
//! hexadecimal SHA-1 of the password's SHA-1.
QString nativePasswordHash(const QString &password)
{
    const QByteArray once = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1);
    return QLatin1Char('*') + QString::fromLatin1(QCryptographicHash::hash(once, QCryptographicHash::Sha1).toHex().toUpper());
}

//! A schema's name in a grant, where "_" matches any character.
QString grantPattern(const QString &schema)
{
    QString text = schema;
    return quoted(text.replace(QLatin1Char('_'), QLatin1String("\\_")));
}

} // namespace

DatabaseAccounts::DatabaseAccounts(SiteDatabase &database, const iadmin::ServiceDetails &server, GrantOf grantOf)
    : m_database(database), m_server(server), m_grantOf(std::move(grantOf))
{
    m_server.username.clear();
    m_server.password.clear();
}

QString DatabaseAccounts::prefix()
{
    return QStringLiteral("kelm_u_");
}

bool DatabaseAccounts::prepare(QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!m_database.execText(QLatin1String(accountsTable)))
        return fail(QStringLiteral("the accounts' table cannot be made"));
    // Accounts of an earlier run are removed with their rows: none is left that
    // no row checks.
    QSqlQuery earlier;
    if (!m_database.exec(QStringLiteral("SELECT account FROM kelm_site.db_accounts"), {}, &earlier))
        return fail(QStringLiteral("the accounts' table cannot be read"));
    QStringList gone;
    while (earlier.next())
        gone << earlier.value(0).toString();
    for (const QString &account : qAsConst(gone)) {
        if (!account.startsWith(prefix()))
            continue;
        if (!m_database.execText(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(account)))
            return fail(QStringLiteral("an earlier run's database account cannot be removed"));
        m_database.exec(QStringLiteral("DELETE FROM kelm_site.db_accounts WHERE account = ?"), { account });
    }
    // The clients' tables with their columns, in order.
    QSqlQuery columnList;
    if (!m_database.exec(QStringLiteral("SELECT c.TABLE_SCHEMA, c.TABLE_NAME, c.COLUMN_NAME FROM information_schema.COLUMNS c "
                                        "JOIN information_schema.TABLES t ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND "
                                        "t.TABLE_NAME = c.TABLE_NAME WHERE t.TABLE_TYPE = 'BASE TABLE' AND "
                                        "c.TABLE_SCHEMA NOT IN ('mysql', 'information_schema', 'performance_schema', "
                                        "'sys', 'kelm_site') ORDER BY c.TABLE_SCHEMA, c.TABLE_NAME, c.ORDINAL_POSITION"),
                         {}, &columnList))
        return fail(QStringLiteral("the clients' tables cannot be listed"));
    QList<QPair<QString, QString>> names;
    QHash<QPair<QString, QString>, QStringList> columns;
    while (columnList.next()) {
        const QPair<QString, QString> name{ columnList.value(0).toString(), columnList.value(1).toString() };
        if (names.isEmpty() || names.constLast() != name)
            names.append(name);
        columns[name] << columnList.value(2).toString();
    }
    m_schemas.clear();
    for (const auto &name : qAsConst(names)) {
        if (!m_schemas.contains(name.first))
            m_schemas << name.first;
        for (char event : { 'i', 'u', 'd' }) {
            if (!m_database.execText(triggerText(name.first, name.second, event, columns.value(name))))
                return fail(QStringLiteral("the database user may not make the checks on %1.%2")
                                .arg(name.first, name.second));
        }
    }
    return true;
}

bool DatabaseAccounts::storeGrant(const QString &account, const QString &user)
{
    const Grant grant = m_grantOf ? m_grantOf(user) : Grant();
    const int rights = (grant.metadataWrites ? MetadataBit : 0) | (grant.allMetadataWrites ? AllMetadataBit : 0)
        | (grant.projectWrites ? ProjectBit : 0) | (grant.deletion ? DeletionBit : 0)
        | (grant.administrator ? AdministratorBit : 0);
    return m_database.exec(QStringLiteral("REPLACE INTO kelm_site.db_accounts (account, username, rights) VALUES (?, ?, ?)"),
                           { account, user, rights });
}

iadmin::ServiceDetails DatabaseAccounts::account(const QString &user)
{
    QMutexLocker lock(&m_mutex);
    const auto known = m_accounts.constFind(user);
    if (known != m_accounts.constEnd())
        return *known;
    if (user.isEmpty())
        return {};
    const Grant grant = m_grantOf ? m_grantOf(user) : Grant();
    // Named by the user's id, so that a name never reaches the statements; a
    // user without a record gets a number of this run.
    const QString account = grant.userId > 0 ? prefix() + QString::number(grant.userId)
                                             : prefix() + QStringLiteral("n") + QString::number(++m_unrecorded);
    const QString password = newPassword();
    // The row first: the account is checked from its first statement on. The
    // server is told the password's hash only, so that no statement, log or
    // error text of the server holds the password itself.
    const QString hash = nativePasswordHash(password);
    bool made = storeGrant(account, user)
        && m_database.execText(
            QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'%' IDENTIFIED BY PASSWORD '%2'").arg(account, hash))
        && m_database.execText(QStringLiteral("ALTER USER '%1'@'%' IDENTIFIED BY PASSWORD '%2'").arg(account, hash));
    for (const QString &schema : qAsConst(m_schemas)) {
        made = made
            && m_database.execText(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1.* TO '%2'@'%'")
                                       .arg(grantPattern(schema), account));
    }
    if (!made) {
        qWarning().noquote() << "DatabaseAccounts::account - the database account of" << user
                             << "cannot be made; it is given none";
        return {};
    }
    iadmin::ServiceDetails details = m_server;
    details.username = account;
    details.password = password;
    m_accounts.insert(user, details);
    return details;
}

void DatabaseAccounts::refresh()
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_accounts.constBegin(); it != m_accounts.constEnd(); ++it) {
        if (!storeGrant(it->username, it.key()))
            qWarning().noquote() << "DatabaseAccounts::refresh - the rights of" << it.key()
                                 << "could not be written; the database keeps the former ones";
    }
}

} // namespace StandIn
