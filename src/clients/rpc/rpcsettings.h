#pragma once

#include <QtGlobal>

// The RPC settings, read anew at each call so that a changed setting applies to
// the next connection.
namespace QRPC {

//! "qrpc-heartbeat" (default 20000 ms) is above 0.
bool heartbeatEnabled();
//! "qrpc-heartbeat", at least 1000 ms.
int heartbeatInterval();
//! max(1000, "qrpc-heartbeat") x max(3, "qrpc-heartbeat-timeout-f" (default 5)), in ms.
int heartbeatTimeout();
//! "qrpc-timeout" (default 10000 ms): how long a call waits for its reply; 0 waits for ever.
int timeout();
//! "qrpc-connection-test-interval" (default 10000 ms, at least 1000): how often a
//! server that is not connected is tried again.
int connectionTestInterval();
//! "qrpc-max-payload" (default 64 MiB): the largest packet payload a server may
//! send; a server that announces more is disconnected. Values below 1 KiB count
//! as 1 KiB.
qint32 maxPayload();

constexpr qint32 defaultMaxPayload = 64 * 1024 * 1024;

} // namespace QRPC
