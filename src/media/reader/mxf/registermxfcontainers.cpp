/*
 * Registers one maker, MxfContainer::create, for five MXF file types, so the choice of container
 * does not depend on the operational pattern.
 */
#include "media/reader/mxf/registermxfcontainers.h"

#include "media/reader/containerchoice.h"
#include "media/reader/mxf/mxfcontainer.h"

namespace Media {

void registerMxfContainers()
{
    using F = Util::FileType;
    for (const Util::FileType &type : {F::mxf(), F::mxfOp1a(), F::mxfOp1b(), F::mxfOpAtom(), F::mxfOpSonyCustom()})
        ContainerChoice::registerMaker(type, &MxfContainer::create);
}

} // namespace Media
