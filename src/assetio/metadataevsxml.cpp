/*
 * Gives the one clip parsed from an EVS description as a single asset; writing gives empty bytes.
 */
#include "assetio/metadataevsxml.h"

#include "assetio/clipimport.h"

namespace AssetIO {

QList<ImportAsset> MetaDataEVSXML::read(const QByteArray &bytes) { return {ImportAsset(evsClipFromXMLData(bytes))}; }

QByteArray MetaDataEVSXML::write(const QList<ImportAsset> &) { return QByteArray(); }

} // namespace AssetIO
