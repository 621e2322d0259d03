#pragma once

#include "media/reader/mxf/key.h"

#include <QMap>
#include <QString>

namespace Mxf {
namespace KeyDictionary {

//! Enters the reader's known keys: sets, packs, track kinds, essence
//! elements, the private AAF labels and the named picture coding labels.
void fill(QMap<Key, QString> &map);
//! Enters one pair; a key already present keeps its name (with a warning).
void add(QMap<Key, QString> &map, const Key &key, const QString &name);

} // namespace KeyDictionary
} // namespace Mxf
