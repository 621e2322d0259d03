#pragma once

#include <QString>
#include <QUuid>
#include <QVariantList>

// The statements of the media-space readers, over plain values; the record
// forms sit on top of these.
namespace SQL::MediaSpace {

//! The 27 columns of a media-space row in their documented order; empty when
//! there is no such media space.
QVariantList mediaSpaceRow(int mediaSpaceId);
//! The id of the media space with that name; -1 when there is none.
int mediaSpaceIdForName(const QString &name);
//! The structure type key of the media space with that uuid; empty when no
//! media space has it. Looking up never adds a row.
QString contentTypeForUuid(const QUuid &uuid);
//! A ";"-separated list without its empty parts.
QStringList splitList(const QVariant &text);

} // namespace SQL::MediaSpace
