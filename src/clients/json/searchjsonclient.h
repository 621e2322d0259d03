#pragma once

#include "clients/json/kelmjsonclient.h"
#include "data/userdata.h"
#include "search/rangerequest.h"
#include "search/searchdescription.h"
#include "search/searchresult.h"

namespace Search {

//! The client of the search service: a search answered at once, or a cached
//! search that the service keeps and the client reads page by page.
class JSONClient : public Kelm::JSONClient
{
public:
    explicit JSONClient(const Kelm::UserData &user);
    ~JSONClient() override;

    //! Every element of the reply, also those that do not read as hits, in \a results;
    //! false when the request failed (a search that finds nothing answers true).
    bool search(const Description &description, QList<Result> &results);
    //! The hit count and, when there are hits, the cache's id, in \a page; false when
    //! the request failed or the reply is no count.
    bool createCachedSearch(const Description &description, ResultPage &page);
    //! One page; \a failed when the request failed or the cache id is null.
    ResultPage cachedResults(const RangeRequest &request, bool &failed);
    bool deleteCachedSearch(const QUuid &cacheId);

    //! The query of a page request (after "/cached/<id>?"), values percent-encoded.
    static QString rangeQuery(const RangeRequest &request);

private:
    QString transport() const;
};

} // namespace Search
