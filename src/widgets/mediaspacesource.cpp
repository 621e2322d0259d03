/*
 * Keeps the registered source in an atomic pointer and creates the notifier on first use;
 * replacing a source neither deletes the old one nor emits the notifier's signal.
 */
#include "widgets/mediaspacesource.h"

#include <QAtomicPointer>

namespace Storage {

namespace {
QAtomicPointer<MediaSpaceSource> g_source;
Q_GLOBAL_STATIC(MediaSpaceNotifier, g_notifier)
} // namespace

MediaSpaceSource *MediaSpaceSource::instance()
{
    return g_source.loadAcquire();
}

void MediaSpaceSource::setInstance(MediaSpaceSource *source)
{
    g_source.storeRelease(source);
}

MediaSpaceNotifier *MediaSpaceSource::notifier()
{
    return g_notifier();
}

} // namespace Storage
