#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QUuid>
#include <QVariantMap>

namespace TestSupport {
class HttpStandIn;
struct HttpStandInReply;
struct HttpStandInRequest;
} // namespace TestSupport

namespace StandIn {

class SiteAccess;
class SiteDatabase;

//! The search service's routes: a direct search ("/search" with the filter tree
//! as body) and cached searches ("/search/cached", read page by page with
//! start, max_results and sort order, then deleted). Results name clips, log
//! entries, sequence markers and sequences in the forms the client's results read.
class SearchService
{
public:
    SearchService(SiteDatabase &database, SiteAccess &access);

    TestSupport::HttpStandInReply handle(const TestSupport::HttpStandInRequest &request);
    void addTo(TestSupport::HttpStandIn &server);

    //! The results of a filter tree over the site's records, in id order.
    QVariantList search(const QVariantMap &tree);

private:
    SiteDatabase &m_database;
    SiteAccess &m_access;
    QMutex m_mutex;
    QHash<QUuid, QVariantList> m_cache;
    QList<QUuid> m_cacheOrder;
};

} // namespace StandIn
