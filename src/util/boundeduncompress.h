#pragma once

#include <QByteArray>
#include <QString>

namespace Util {

//! Unpacks Qt's qCompress form (a 32-bit big-endian length, then a zlib stream)
//! with zlib itself, never writing past \a maxBytes. qUncompress checks the
//! length in front of the stream against nothing and, when the stream holds
//! more, doubles its buffer until the stream ends, so a few kilobytes of zeros
//! can make gigabytes. Here a length above \a maxBytes is refused before any
//! inflating, the output grows only as the stream really fills it, and the
//! stream stops as soon as it would pass its length. A length of 0 with no
//! stream (what qCompress makes of empty data) unpacks to empty data.
//! Returns false with a reason in \a error (for the caller's warning) for a
//! form that is too short, too long, broken or cut.
bool uncompressBounded(const QByteArray &packed, int maxBytes, QByteArray *out, QString *error);

} // namespace Util
