#pragma once

#include "support/searchroutes.h"

#include <QUuid>
#include <QVariantMap>

namespace TestSupport {
class HttpStandIn;
} // namespace TestSupport

namespace StandIn {

class SiteAccess;
class SiteDatabase;

//! The search service over the site's records, on the routes every search
//! stand-in answers (`TestSupport::SearchRoutes` below "/search"). Results name
//! clips, log entries, sequence markers and sequences in the forms the client's
//! results read; a page sorts by the text of the record key the sort name names.
class SearchService
{
public:
    SearchService(SiteDatabase &database, SiteAccess &access);

    TestSupport::HttpStandInReply handle(const TestSupport::HttpStandInRequest &request);
    void addTo(TestSupport::HttpStandIn &server);

    //! The site's one media space, which holds every clip of the site: the admin
    //! side lists it, and a search on media spaces finds its clips.
    static QUuid mediaSpaceUuid();
    static QString mediaSpaceName();

    //! The results of a filter tree over the site's records, in id order.
    QVariantList search(const QVariantMap &tree);

private:
    SiteDatabase &m_database;
    SiteAccess &m_access;
    TestSupport::SearchRoutes m_routes;
};

} // namespace StandIn
