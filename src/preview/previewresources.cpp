/*
 * Registers the compiled preview resources with Qt, once per process.
 */
#include "preview/previewresources.h"

#include <QtGlobal>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initPreviewQrc()
{
    Q_INIT_RESOURCE(preview);
}

namespace PreviewResources {

void initPreviewResources()
{
    static const bool done = (initPreviewQrc(), true);
    Q_UNUSED(done)
}

} // namespace PreviewResources
