#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

//! The one mask and the one list of secret names. Every display, debug and log
//! form of a password, key or token goes through here: the HTTP log forms, the
//! JSON parse warnings and the debug forms of the server records.
namespace Util {

//! The one text that stands for a password, key or token in every display,
//! debug, log and masked record form. Servers read it back as "unchanged".
constexpr char secretMask[] = "******";

//! True for a field, header or parameter name whose value is a secret: names that
//! speak of passwords (also the "pass" of "smb_pass" and of "smbPass"),
//! passphrases, secrets, tokens, authorisation, cookies, credentials, session
//! ids and API, private, auth and access keys. Letter case does not matter,
//! except that "Pass" inside a word counts only as a word of a camel-case name.
bool isSecretName(const QString &name);

//! The text with the password of every URL in it masked ("amqp://u:******@h");
//! user information without a password (often a token) is masked whole.
QString maskUrlUserInfo(const QString &text);

//! The value with whatever lies under a secret name replaced by the mask, at any
//! depth of maps and lists; a list or map under a secret name is masked whole.
//! A map that names a secret ("name", "key" or "type" holding a secret name) or
//! flags one (a secret name holding true) has its "value" masked too. Texts have
//! their URL passwords masked, and a text that holds JSON is masked as JSON.
QVariant maskSecrets(const QVariant &value);

//! JSON text with every value under a secret member name masked (a string,
//! number, literal, array or object alike) and everything else as it was. The
//! scan is tolerant: a text cut short or broken keeps its shape up to where it
//! ends, and a secret value the text ends inside is still masked. Objects that
//! name or flag a secret have their "value" masked (as maskSecrets() says),
//! URL passwords in strings are masked, and a string that holds JSON is masked
//! as JSON.
QByteArray maskJsonText(const QByteArray &text);

//! Form or query text ("a=1&password=x") with the values of secret names and
//! the passwords of URLs in values masked.
QByteArray maskFormText(const QByteArray &text);

//! XML text with the content of secret elements and the values of secret
//! attributes masked; an element that names a secret in its "name", "key" or
//! "type" attribute (or flags one with a secret attribute set to "true") has
//! its "value" attribute and its content masked. What follows a point where
//! the text stops being XML is left out, since it cannot be masked safely.
QByteArray maskXmlText(const QByteArray &text);

//! A MIME multipart body (multipart/form-data and the like): each part is
//! masked whole when its name is a secret, else as its own content type says.
QByteArray maskMultipartText(const QByteArray &text, const QByteArray &boundary);

//! A request or reply body with the secrets of its kind masked: JSON, XML, form
//! or multipart. The kind comes from the content type when it names one, else
//! from the body's first character (after a UTF-8 byte-order mark); a body sent
//! as a form that reads as JSON is masked as both. Other text is left as it is.
QByteArray maskBodyText(const QByteArray &body, const QByteArray &contentType = QByteArray());

//! A short excerpt of JSON text around \a position (a parse error's offset),
//! with secrets masked, for a warning line; never the whole text.
QString maskedJsonExcerpt(const QByteArray &text, int position);

//! A short excerpt of a value (a matched text, a cell) for a warning or a
//! report line: its start, with its length when it is cut; never the whole
//! text. Only the mask when \a name (a field name, or a path of names such as
//! an XPath) names a secret; URL passwords and JSON secrets inside are masked.
QString maskedExcerpt(const QString &text, const QString &name = QString());

//! A text from outside (an error a keyring or a server sends back) with every
//! occurrence of a secret the caller holds replaced by the mask, and URL
//! passwords masked: a peer that echoes the request must not put it in a log.
QString maskKnownSecret(const QString &text, const QString &secret);

} // namespace Util
