#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

//! Forms of HTTP requests and replies that are safe to write to the log: credentials,
//! cookies, passwords and tokens are replaced by the one mask of util/secretmask.h,
//! by the one list of secret names kept there. Every HTTP log line goes through these.
namespace HttpLog {

//! True for a header or field name that carries a secret (Util::isSecretName).
bool isSecretName(const QByteArray &name);

QByteArray headerValue(const QByteArray &name, const QByteArray &value);
QMap<QByteArray, QByteArray> headers(const QMap<QByteArray, QByteArray> &headers);

//! The URL without user information, with the values of secret query items and of
//! secret items in the fragment masked.
QString url(const QUrl &url);

//! A request path as the client passes it ("/a/b?token=x"), masked as url() masks.
QString path(const QString &path);

//! A request or reply body with the secrets of its kind masked
//! (Util::maskBodyText): JSON, XML, form and multipart bodies.
QByteArray body(const QByteArray &body, const QByteArray &contentType = QByteArray());

//! A message with every occurrence of the URL's full text replaced by its masked form.
QString text(const QString &message, const QUrl &url);

} // namespace HttpLog
