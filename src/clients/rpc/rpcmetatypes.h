#pragma once

namespace QRPC {

//! Registers every type that an interface's signals and slots carry, so they
//! pass through queued connections and invocation by name. Called by each
//! interface's constructor; cheap after the first call.
void registerMetaTypes();

} // namespace QRPC
