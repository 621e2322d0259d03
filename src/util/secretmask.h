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
//! speak of passwords (also the "pass" of "smb_pass"), passphrases, secrets,
//! tokens, authorisation, cookies, credentials, session ids and API, private,
//! auth and access keys. Letter case does not matter.
bool isSecretName(const QString &name);

//! The value with whatever lies under a secret name replaced by the mask, at any
//! depth of maps and lists; a list or map under a secret name is masked whole.
QVariant maskSecrets(const QVariant &value);

//! JSON text with every value under a secret member name masked (a string,
//! number, literal, array or object alike) and everything else as it was. The
//! scan is tolerant: a text cut short or broken keeps its shape up to where it
//! ends, and a secret value the text ends inside is still masked.
QByteArray maskJsonText(const QByteArray &text);

//! Form or query text ("a=1&password=x") with the values of secret names masked.
QByteArray maskFormText(const QByteArray &text);

//! XML text with the content of secret elements and the values of secret
//! attributes masked. What follows a point where the text stops being XML is
//! left out, since it cannot be masked safely.
QByteArray maskXmlText(const QByteArray &text);

//! A short excerpt of JSON text around \a position (a parse error's offset),
//! with secrets masked, for a warning line; never the whole text.
QString maskedJsonExcerpt(const QByteArray &text, int position);

} // namespace Util
