#include "browser/browserresources.h"

#include <QtGlobal>

static void initBrowserQrc()
{
    Q_INIT_RESOURCE(browser);
}

namespace BrowserResources {

void initBrowserResources()
{
    static const bool done = (initBrowserQrc(), true);
    Q_UNUSED(done)
}

} // namespace BrowserResources
