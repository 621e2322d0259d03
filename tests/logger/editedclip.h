#pragma once

// A live clip as the metadata service gave it, with a name the user has just
// typed: its edit goes to the service at once, by the metadata record's path.

#include "assets/clip.h"
#include "data/clipdata.h"

#include <QByteArray>
#include <QUuid>

namespace StartupTest {

//! The metadata service's path of a clip's metadata record.
inline QByteArray metadataPath(int metadataId)
{
    return "/metadata/00000000-0000-0000-0000-" + QByteArray::number(metadataId).rightJustified(12, '0');
}

//! Clip \a id (its metadata record id + 1000) renamed to \a name by the user.
inline Kelm::ClipPtr editedClip(int id, const QString &name)
{
    Kelm::ClipData record;
    record.setClipID(id);
    record.metadata().setMetadataID(id + 1000);
    record.metadata().setMetadataUuid(QUuid(QString::fromLatin1(metadataPath(id + 1000).mid(10))));
    record.metadata().setClipName(QStringLiteral("as loaded"));
    record.clearModified();
    Kelm::ClipPtr clip = Kelm::Clip::fromData(record);
    clip->setName(name, Kelm::SourceSendNow);
    return clip;
}

} // namespace StartupTest
