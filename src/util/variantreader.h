#pragma once

#include <QDataStream>
#include <QVariant>

namespace Util {

//! Reads a QVariant in Qt's data-stream form from a peer without trusting its
//! counts: lists, maps, hashes and string lists are read element by element
//! under maxVariantElements in all and a nesting depth of 32, so a short stream
//! with a huge count fails instead of reserving gigabytes. Values of the other
//! built-in types and of registered types are read by their own operators; a
//! type that is not known, or whose reader reserves ahead (QByteArrayList and
//! the like), fails the stream with ReadCorruptData and a warning.
QDataStream &readVariant(QDataStream &stream, QVariant &value);

constexpr int maxVariantElements = 1 << 20;

} // namespace Util
