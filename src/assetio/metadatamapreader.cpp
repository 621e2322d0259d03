/*
 * Fills an asset from named values: read starts from the base and stores the text found under each
 * field mapping's match criteria. scan yields nothing, as this reader works from maps.
 */
#include "assetio/metadatamapreader.h"

#include "assetio/storevalue.h"
#include "util/secretmask.h"

#include <QDebug>

namespace AssetIO {

ImportAsset MetadataMapReader::read(const QVariantMap &values, bool strict)
{
    ImportAsset asset = base();
    for (const Kelm::MetadataFieldMapping &f : mapping().fieldMappings()) {
        if (!f.hasTarget())
            continue;
        const QString text = values.value(f.matchCriteria()).toString();
        // A missing key and an empty text are treated alike: the base keeps its value and no
        // message is added.
        if (text.isEmpty()) {
            qDebug() << "MetadataMapReader no match for field" << f.matchCriteria();
            continue;
        }
        qDebug() << "MetadataMapReader Setting value of" << f.matchCriteria() << "to"
                 << Util::maskedExcerpt(text, f.matchCriteria());
        if (!storeValue(f, text, asset, strict))
            asset.messages.append(incorrectValueMessage(text, f));
    }
    if (asset.messages.isEmpty())
        return asset;
    qWarning() << "MetadataMapReader warnings:" << asset.messages.size() << "- the first:"
               << Util::maskedExcerpt(asset.messages.first());
    // One message fails the whole asset, even one the base brought along: values already stored
    // are dropped and just the messages go back.
    ImportAsset failed;
    failed.messages = asset.messages;
    return failed;
}

ImportAsset MetadataMapReader::scan(QIODevice *, bool)
{
    if (mapping().baseFormat() == ImportExportXMP)
        qWarning() << "XMP_AVAILABLE is not defined";
    return ImportAsset();
}

bool MetadataMapReader::canRead(QIODevice *) { return mapping().baseFormat() == ImportExportXMP; }

} // namespace AssetIO
