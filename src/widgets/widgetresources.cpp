#include "widgets/widgetresources.h"

#include <QtGlobal>

static void initWidgetsQrc()
{
    Q_INIT_RESOURCE(widgets);
}

namespace Kelm {

void initWidgetResources()
{
    static const bool done = (initWidgetsQrc(), true);
    Q_UNUSED(done)
}

} // namespace Kelm
