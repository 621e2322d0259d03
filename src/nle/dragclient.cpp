#include "nle/dragclient.h"

#include "clients/json/kelmapi.h"

#include <QtGlobal>

namespace NLE {

namespace {

int &timeoutSeconds()
{
    static int seconds = 5;
    return seconds;
}

} // namespace

int dragTimeoutSeconds() { return timeoutSeconds(); }

void setDragTimeoutSeconds(int seconds) { timeoutSeconds() = qMax(1, seconds); }

void followSharedClient(Metadata::JSONClient &client)
{
    const Metadata::JSONClient *shared = KelmAPI::instance();
    // The explicit address only: the shared client's own answer may come from
    // discovery, which this client does for itself.
    const QHostAddress fixed = shared->Util::JSONClient::address();
    if (!fixed.isNull())
        client.pointAt(fixed, shared->port(), shared->scheme());
    client.setCredentials(shared->userName(), shared->password());
    client.setRetry(shared->retry());
}

Metadata::JSONClient *dragClient()
{
    static Metadata::JSONClient client;
    // The login may change the user between drags.
    followSharedClient(client);
    client.setTimeout(dragTimeoutSeconds());
    client.setRetry(false);
    return &client;
}

} // namespace NLE
