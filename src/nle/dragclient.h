#pragma once

namespace Metadata {
class JSONClient;
}

namespace NLE {

//! The metadata client of the calls a drag makes while the user holds the
//! mouse: the shared client's server and user, but a short time-out of its own
//! and no retries, so a slow or silent server costs the drag a few seconds
//! instead of freezing the window for the shared client's minute and its
//! back-off. The shared client's settings are never touched (other threads use
//! it at the same time). GUI thread only.
Metadata::JSONClient *dragClient();

//! Seconds a drag-time request may take; 5 unless changed.
int dragTimeoutSeconds();
//! Values below 1 are taken as 1.
void setDragTimeoutSeconds(int seconds);

//! Points \a client at the shared client's server with its user's name,
//! password and retry policy (an address fixed at start-up or by a test is
//! copied; otherwise both find the server the same way).
void followSharedClient(Metadata::JSONClient &client);

} // namespace NLE
