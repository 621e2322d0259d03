#pragma once

#include <QString>
#include <QVariantMap>

namespace Kelm {

class ClipData;
class SequenceEntryData;

//! The form in which a file keeps the edits of clips and of sequence entries that
//! the metadata service has not stored: maps of JSON values whose "road" is
//! "clip", each record part with the numbers of its marked fields (and a picture
//! not uploaded yet). Values under secret names are masked, never kept in the
//! clear; the service reads the mask as "unchanged".
namespace UnsentEdits {

QString road();

//! Empty when no part with an id has marks.
QVariantMap clipItem(const ClipData &edits);
//! False, with a warning, for an item this program does not write: no clip id,
//! a part without its id (or the uuid the service knows it by), nothing marked.
bool clipFromItem(const QVariantMap &item, ClipData *edits);
//! Whether the item is a sequence entry's (else it is read as a clip's).
bool isSequenceEntryItem(const QVariantMap &item);
QVariantMap sequenceEntryItem(const SequenceEntryData &record);
bool sequenceEntryFromItem(const QVariantMap &item, SequenceEntryData *record);

} // namespace UnsentEdits
} // namespace Kelm
