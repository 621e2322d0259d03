#pragma once

namespace Util {

class JSONClient;

//! Gives one client another time-out for the life of the scope, then puts the old
//! one back. With no client or 0 seconds it does nothing.
class JSONClientTimeout
{
public:
    JSONClientTimeout(JSONClient *client, int seconds);
    ~JSONClientTimeout();
    JSONClientTimeout(const JSONClientTimeout &) = delete;
    JSONClientTimeout &operator=(const JSONClientTimeout &) = delete;

private:
    JSONClient *m_client = nullptr;
    int m_savedSeconds = 0;
};

} // namespace Util
