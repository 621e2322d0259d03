/*
 * Opens the clip through a link; LinkFile is the first base, so it is built before R3dContainer
 * and destroyed after it.
 */
#include "media/reader/raw/r3dproxycontainer.h"

namespace Media {

R3dProxyContainer::R3dProxyContainer(const OpenSpec &spec)
    : LinkFile(spec.primary().toLocalFile()), R3dContainer(linkedSpec(*this, spec))
{
}

R3dProxyContainer::~R3dProxyContainer() = default;

OpenSpec R3dProxyContainer::linkedSpec(const LinkFile &link, OpenSpec spec)
{
    // Without a link the spec keeps the clip's own path.
    if (!link.linkPath().isEmpty())
        spec.setPrimary(link.linkPath());
    return spec;
}

} // namespace Media
