// The record keys stand alone, apart from the write-back that sends with
// them: the journal's readers of unsent edits use them without the clients.
#include "assets/assetwriteback.h"

#include "data/assetdata.h"
#include "data/clipmetadata.h"
#include "data/sequencedata.h"
#include "data/sequenceentrydata.h"

#include <QUuid>

namespace Kelm::AssetWriteBack {

QString recordKey(const AssetData &asset)
{
    return asset.assetID() > 0 ? QString::number(asset.assetID()) : QString();
}

namespace {
//! A record the service knows by \a uuid; an id, where the site gives one, tells
//! two records apart too.
QString uuidKey(const QUuid &uuid, int id)
{
    if (uuid.isNull())
        return QString();
    const QString key = uuid.toString(QUuid::WithoutBraces);
    return id > 0 ? key + QLatin1Char('/') + QString::number(id) : key;
}
} // namespace

QString recordKey(const ClipMetaData &metadata)
{
    return uuidKey(metadata.metadataUuid(), metadata.metadataID());
}

QString recordKey(const CaptureData &capture)
{
    return uuidKey(capture.recordingID(), capture.captureID());
}

QString recordKey(const SequenceEntryData &entry)
{
    return entry.sequenceEntryID() > 0 ? QString::number(entry.sequenceEntryID()) : QString();
}

QString recordKey(const SequenceData &sequence)
{
    return sequence.sequenceID() > 0 ? QString::number(sequence.sequenceID()) : QString();
}

} // namespace Kelm::AssetWriteBack
