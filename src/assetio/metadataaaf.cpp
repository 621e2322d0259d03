/*
 * Local AAF handling is a stub: reading logs a warning and yields no assets, writing yields no
 * bytes.
 */
#include "assetio/metadataaaf.h"

#include <QDebug>

namespace AssetIO {

QList<ImportAsset> MetaDataAAF::read(const QByteArray &)
{
    qWarning() << "AAFLocalImporter:  AAF SDK not available!";
    return {};
}

QByteArray MetaDataAAF::write(const QList<ImportAsset> &) { return QByteArray(); }

} // namespace AssetIO
