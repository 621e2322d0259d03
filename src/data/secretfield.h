#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace Kelm {

//! The secret fields of the records that hold a password, secret key or API key:
//! how they are read and written, with the one mask of util/secretmask.h (whose
//! list of secret names every such field's key is on). Display, debug and log
//! forms ask for the mask; only the body sent to the server that needs the secret
//! carries it in plain.
namespace SecretMask {

//! The text that stands for any secret, the same for every credential group.
QString mask();

//! The secret as a record writes it: the mask when \a flags ask for masking
//! (also for an empty secret, so its length shows nothing), otherwise the text,
//! or JSON null when it is empty.
QVariant toJSON(const QString &secret, int flags);

//! Reads a secret key into \a out when present. A value equal to the mask is a
//! masked form read back and means "unchanged"; it never becomes the secret.
//! A missing key leaves \a out as it was. True when \a out was set.
bool read(const QVariantMap &json, const QString &key, QString &out);

} // namespace SecretMask

} // namespace Kelm
