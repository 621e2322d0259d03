#include "messagesenders.h"

#include "util/settings.h"

#include <QVariant>

namespace MessageSenders {

namespace {

//! What clients publish: other clients act on these whoever sent them.
const char *const clientKeys[] = {
    "project:entry:renamed",
    "asset:deleted",
    "asset:collection:updated",
    "asset:collection:deleted",
};

//! The families of keys the services announce. A key that begins with one of
//! these and is not a client's is taken from a service account only.
const char *const serviceKeyPrefixes[] = {
    "admin:",    "user:",   "capture:",  "captures:", "clip:",     "clips:",     "sequence:",
    "project:",  "asset:",  "files:",    "ingest:",   "recording:", "proxy:",    "scan:",
    "refresh:",  "template:", "metadata:mapping", "set:field:value", "aaf:",
};

} // namespace

bool isServiceOnly(const QString &key)
{
    for (const char *clientKey : clientKeys) {
        if (key.compare(QLatin1String(clientKey), Qt::CaseInsensitive) == 0)
            return false;
    }
    for (const char *prefix : serviceKeyPrefixes) {
        if (key.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList serviceAccounts()
{
    static const Settings::Key key("amqp-service-users");
    // The machine's own settings, where the site writes them for its clients:
    // once signed in, the current store is the user's settings in the database,
    // which the clients' own login writes to.
    const QVariant value = Settings::instance()->value(key, QVariant(), Settings::LocalStore);
    if (!value.isValid())
        return QStringList();
    QStringList names = value.userType() == QMetaType::QStringList || value.userType() == QMetaType::QVariantList
        ? value.toStringList()
        : value.toString().split(QLatin1Char(','));
    QStringList accounts;
    for (const QString &name : qAsConst(names)) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            accounts.append(trimmed);
    }
    return accounts;
}

bool accepts(const QString &key, const QString &sender, const QStringList &accounts)
{
    if (!isServiceOnly(key))
        return true;
    // Broker account names are compared exactly, as the broker does.
    return !sender.isEmpty() && accounts.contains(sender);
}

} // namespace MessageSenders
