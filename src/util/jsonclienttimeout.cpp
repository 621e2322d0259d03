/*
 * Swaps the client's time-out in the constructor and restores it in the destructor, so the client
 * must outlive this object.
 */
#include "util/jsonclienttimeout.h"

#include "util/jsonclient.h"

namespace Util {

JSONClientTimeout::JSONClientTimeout(JSONClient *client, int seconds)
{
    if (!client || seconds == 0)
        return;
    m_client = client;
    m_savedSeconds = client->timeout();
    client->setTimeout(seconds);
}

JSONClientTimeout::~JSONClientTimeout()
{
    if (m_client)
        m_client->setTimeout(m_savedSeconds);
}

} // namespace Util
