#pragma once

#include <functional>

namespace Kelm {
class CustomConfiguration;
class MetadataMapping;
}

namespace Metadata {
class JSONClient;
}

namespace NLE {

//! The metadata client of the calls a drag makes while the user holds the
//! mouse: the shared client's server and user, but a short time-out of its own
//! and no retries, so a slow or silent server costs the drag's files a few
//! seconds instead of the shared client's minute and its back-off. The shared
//! client's settings are never touched (other threads use it at the same time).
//! One client per thread (a drag's files are written on a worker).
Metadata::JSONClient *dragClient();

//! The template whose fields a drag's files carry: on a drag's worker the one
//! current when the drag started, elsewhere the current one (GUI thread).
Kelm::CustomConfiguration dragTemplate();
//! The import/export mapping of \a format the same way (see CustomUI::metadataMapping).
bool dragMetadataMapping(int format, Kelm::MetadataMapping *mapping);
//! Taken on the GUI thread when a drag starts: what its worker runs first (it
//! hands over the current template and mappings).
std::function<void()> prepareDragWorker();

//! Seconds a drag-time request may take; 5 unless changed.
int dragTimeoutSeconds();
//! Values below 1 are taken as 1.
void setDragTimeoutSeconds(int seconds);

//! Points \a client at the shared client's server with its user's name,
//! password and retry policy (an address fixed at start-up or by a test is
//! copied; otherwise both find the server the same way).
void followSharedClient(Metadata::JSONClient &client);
//! The same, for a client made later or on another thread: the shared client's
//! server and user as they are now, taken on the GUI thread.
std::function<void(Metadata::JSONClient &)> sharedClientFollower();

} // namespace NLE
