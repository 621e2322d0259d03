#pragma once

//! A panel whose contents can be fetched again on request.
class AbstractRefreshInterface
{
public:
    virtual ~AbstractRefreshInterface() = default;
    virtual bool refresh() = 0;
};
