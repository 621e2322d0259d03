#pragma once

#include "data/searchsorting.h"

#include <QUuid>

namespace Search {

//! One request for a slice of a cached search.
struct RangeRequest
{
    //! Chosen by the asker for each request; completions name it.
    QUuid requestId;
    QUuid cacheId;
    Sorting sorting;
    qint32 start = 0;
    //! 0 or less leaves the number to the server.
    qint32 count = -1;
};

} // namespace Search
