/*
 * Keeps the registered dialogs in an atomic pointer; setting another one does not delete the
 * previous object.
 */
#include "widgets/metadatadialogs.h"

#include <QAtomicPointer>

namespace AssetIO {

namespace {
QAtomicPointer<MetadataDialogs> registered;
}

MetadataDialogs *MetadataDialogs::instance()
{
    return registered.loadAcquire();
}

void MetadataDialogs::setInstance(MetadataDialogs *dialogs)
{
    registered.storeRelease(dialogs);
}

} // namespace AssetIO
