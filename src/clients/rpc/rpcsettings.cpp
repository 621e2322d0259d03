/*
 * Reads each setting from the store when asked and forces most of them into a usable range.
 */
#include "clients/rpc/rpcsettings.h"

#include "util/settings.h"

#include <limits>

namespace QRPC {

namespace {

const Settings::Key heartbeatKey("qrpc-heartbeat");
const Settings::Key heartbeatFactorKey("qrpc-heartbeat-timeout-f");
const Settings::Key timeoutKey("qrpc-timeout");
const Settings::Key maxPayloadKey("qrpc-max-payload");
const Settings::Key connectionTestKey("qrpc-connection-test-interval");

int intSetting(const Settings::Key &key, int fallback)
{
    bool ok = false;
    const int value = Settings::instance()->value(key, fallback).toInt(&ok);
    // Text that is no number gives the fallback, not 0, which would switch the heartbeat off or
    // let a call wait for ever.
    return ok ? value : fallback;
}

} // namespace

bool heartbeatEnabled()
{
    return intSetting(heartbeatKey, 20000) > 0;
}

int heartbeatInterval()
{
    // A setting of 0 still gives 1000 here, so heartbeatEnabled has to be asked separately.
    return qMax(1000, intSetting(heartbeatKey, 20000));
}

int heartbeatTimeout()
{
    // In 64 bits: both settings come from a store and may be large.
    const qint64 product = qint64(heartbeatInterval()) * qMax(3, intSetting(heartbeatFactorKey, 5));
    // The defaults give 20000 x 5 = 100000 ms; a product beyond int is cut to its maximum.
    return int(qMin<qint64>(product, std::numeric_limits<int>::max()));
}

int timeout()
{
    return intSetting(timeoutKey, 10000);
}

int connectionTestInterval()
{
    return qMax(1000, intSetting(connectionTestKey, 10000));
}

qint32 maxPayload()
{
    // The cap keeps length plus header inside a signed 32-bit value.
    const qint64 value = Settings::instance()->value(maxPayloadKey, defaultMaxPayload).toLongLong();
    // Bounded before the cast, so 5000000000 becomes 2147483639 instead of wrapping.
    return qint32(qBound<qint64>(1024, value, std::numeric_limits<qint32>::max() - 8));
}

} // namespace QRPC
