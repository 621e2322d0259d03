/*
 * Holds the registered dialogs in an atomic pointer; the release and acquire pair shows readers a
 * fully built object.
 */
#include "browser/assetmetadatadialogs.h"

#include <QAtomicPointer>

namespace {

QAtomicPointer<AssetMetaDataDialogs> g_dialogs;

} // namespace

AssetMetaDataDialogs *AssetMetaDataDialogs::instance()
{
    return g_dialogs.loadAcquire();
}

void AssetMetaDataDialogs::setInstance(AssetMetaDataDialogs *dialogs)
{
    g_dialogs.storeRelease(dialogs);
}
