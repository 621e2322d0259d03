#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

//! Forms of HTTP requests and replies that are safe to write to the log: credentials,
//! cookies, passwords and tokens are replaced by a fixed mask. Every HTTP log line
//! goes through these.
namespace HttpLog {

//! True for a header or field name that carries a secret (Authorization, Cookie,
//! Set-Cookie, and names that speak of passwords, tokens, secrets or keys).
bool isSecretName(const QByteArray &name);

QByteArray headerValue(const QByteArray &name, const QByteArray &value);
QMap<QByteArray, QByteArray> headers(const QMap<QByteArray, QByteArray> &headers);

//! The URL without user information, with the values of secret query items masked.
QString url(const QUrl &url);

//! A request or reply body with the values of secret JSON members and form fields
//! masked; other text is left as it is.
QByteArray body(const QByteArray &body);

//! A message with every occurrence of the URL's full text replaced by its masked form.
QString text(const QString &message, const QUrl &url);

} // namespace HttpLog
