#pragma once

#include <QHostAddress>
#include <QString>

// The single sign-on server offers a user name and a token as small option files
// on a share of its own; the admin login fills its form from them.

//! The single sign-on server of the admin server at \a adminServer: the "sso"
//! option when given, else what the admin service knows (asked as \a user with
//! \a password); null when unknown. It may wait on the service: call it off the
//! GUI thread.
QHostAddress ssoServerAddress(const QHostAddress &adminServer, const QString &user, const QString &password);
//! The content of the option file \a option on that server, read whole as UTF-8;
//! empty when it is missing, unreadable or larger than 10240 bytes.
QString ssoOption(const QHostAddress &ssoServer, const QString &option);
QString ssoUser(const QHostAddress &ssoServer);
QString ssoCookie(const QHostAddress &ssoServer);

//! Where the option files are: the setting "sso-options", %1 the server's address
//! and %2 the option's name.
QString ssoOptionPath(const QHostAddress &ssoServer, const QString &option);
