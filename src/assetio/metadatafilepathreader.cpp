/*
 * Takes the device's text as a path and lets each mapping with a target draw its value from it by
 * its own rule, collecting messages instead of stopping at a bad one.
 */
#include "assetio/metadatafilepathreader.h"

#include "assetio/pathrules.h"
#include "assetio/storevalue.h"

#include <QDebug>
#include <QIODevice>

namespace AssetIO {

ImportAsset MetadataFilePathReader::scan(QIODevice *device, bool strict)
{
    ImportAsset result;
    if (!device)
        return result;
    const QString path = QString::fromUtf8(deviceBytes(device));
    for (const Kelm::MetadataFieldMapping &f : mapping().fieldMappings()) {
        if (!f.hasTarget())
            continue;
        QString error;
        const QString value = pathRuleValue(f.matchCriteria(), path, &error);
        if (!error.isEmpty()) {
            // A stored rule that cannot run is said, not skipped silently.
            result.messages.append(error);
            continue;
        }
        // A null value stores nothing and gives no message, while an empty string that is not null
        // goes on to storeValue.
        if (value.isNull())
            continue;
        if (!storeValue(f, value, result, strict))
            result.messages.append(incorrectValueMessage(value, f));
    }
    return result;
}

bool MetadataFilePathReader::canRead(QIODevice *device)
{
    return QString::fromUtf8(deviceBytes(device)).contains(mapping().contentMatchRule());
}

} // namespace AssetIO
