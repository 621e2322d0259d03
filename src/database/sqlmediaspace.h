#pragma once

#include "data/mediaspacedata.h"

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

//! The media space, or a default record; its site holds only the site id.
Kelm::MediaSpaceData getMediaSpace(int mediaSpaceId);
Kelm::MediaSpaceData fromDBValues(const QVariantList &values);
//! Replaces the space's site by the site record read by id.
void loadSite(Kelm::MediaSpaceData &space);
//! The structure type of the media space with that uuid.
int projectTypeForUuid(const QUuid &uuid);

} // namespace SQL::MediaSpace

namespace Kelm::MediaSpace {
//! The media space with that name, with its full site record.
Kelm::MediaSpaceData namedSpace(const QString &name);
} // namespace Kelm::MediaSpace
