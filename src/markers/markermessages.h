#pragma once

#include <QString>
#include <QVariant>

namespace Markers {

//! The nine marker and log-entry system messages, read and passed on as signals
//! of `Markers::MarkerRegister` (the message handler feeds them in).
namespace MarkerMessages {

//! True for the nine keys (exact match), whatever their ids; malformed ids
//! emit nothing.
bool handle(const QString &key, const QVariant &value);

//! The id a message value carries: 0 when it is missing, not a whole number
//! or beyond 32 bits.
int idFrom(const QVariant &value);

} // namespace MarkerMessages

} // namespace Markers
