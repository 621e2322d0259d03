#pragma once

#include <QString>
#include <QStringList>

//! Who may send which system message. Most messages announce what a service
//! did (a record stored, a user's rights changed, a session ended by an
//! administrator) and only the site's services send them; a few are what
//! clients tell each other. A message that only services send is taken only
//! when the broker account that published it (the message's user-id, which
//! the broker checks against the publisher's login) is one of the site's
//! service accounts.
namespace MessageSenders {

//! Only the site's services send messages with this key (compared without case).
bool isServiceOnly(const QString &key);
//! The broker accounts of the site's services: the setting "amqp-service-users"
//! of the machine's own settings (a list, or names separated by commas), which
//! a site that gives its clients an account of their own writes for them.
//! Empty when no site named any.
QStringList serviceAccounts();
//! The message with this key, published by \a sender (empty: no user-id), may
//! be acted on.
bool accepts(const QString &key, const QString &sender, const QStringList &accounts);

} // namespace MessageSenders
