/*
 * Passes the registered service between threads without a lock, pairing a release store with an
 * acquire load.
 */
#include "widgets/metadataservice.h"

#include <QAtomicPointer>

namespace Kelm {

namespace {
QAtomicPointer<MetadataService> g_service;
}

MetadataService *MetadataService::instance()
{
    return g_service.loadAcquire();
}

void MetadataService::setInstance(MetadataService *service)
{
    g_service.storeRelease(service);
}

} // namespace Kelm
