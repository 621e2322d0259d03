#include "widgets/mediaspacesource.h"

#include <QAtomicPointer>

namespace Storage {

namespace {
QAtomicPointer<MediaSpaceSource> g_source;
}

MediaSpaceSource *MediaSpaceSource::instance()
{
    return g_source.loadAcquire();
}

void MediaSpaceSource::setInstance(MediaSpaceSource *source)
{
    g_source.storeRelease(source);
}

} // namespace Storage
