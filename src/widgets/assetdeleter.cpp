/*
 * Keeps one process-wide deleter pointer, published with release ordering and read with acquire
 * ordering, without owning it.
 */
#include "widgets/assetdeleter.h"

#include <QAtomicPointer>

namespace Deletion {

namespace {
QAtomicPointer<AssetDeleter> g_deleter;
}

AssetDeleter *AssetDeleter::instance()
{
    return g_deleter.loadAcquire();
}

void AssetDeleter::setInstance(AssetDeleter *deleter)
{
    g_deleter.storeRelease(deleter);
}

} // namespace Deletion
