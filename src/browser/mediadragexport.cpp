/*
 * Keeps the registered export in a function-local static that owns it; installing another, or
 * null, destroys the one before.
 */
#include "browser/mediadragexport.h"

namespace {

std::unique_ptr<MediaDragExport> &current()
{
    static std::unique_ptr<MediaDragExport> exporter;
    return exporter;
}

} // namespace

MediaDragExport *MediaDragExport::instance()
{
    return current().get();
}

void MediaDragExport::setInstance(std::unique_ptr<MediaDragExport> exporter)
{
    current() = std::move(exporter);
}
