#pragma once

#include "clients/rpc/adminservicedetails.h"

#include <QByteArray>

#include <functional>

namespace TestSupport {
class HttpStandIn;
struct HttpStandInReply;
struct HttpStandInRequest;
} // namespace TestSupport

namespace StandIn {

//! The admin service's "/service-details/<kind>" paths as the stand-in serves
//! them: the database and the message broker that the run command started,
//! 401 to a caller who did not sign in, an empty list for every "?list=true" request and 404 for a kind that runs
//! nowhere here.
struct ServiceDetailsRoutes
{
    iadmin::ServiceDetails database;
    iadmin::ServiceDetails amqp;
    //! Whether a request comes from a signed-in user: the details carry the
    //! servers' passwords, so without this nothing is answered.
    std::function<bool(const TestSupport::HttpStandInRequest &)> signedIn;

    //! When set, the database details of the request's caller (its own
    //! account) instead of \a database; invalid ones: 404.
    std::function<iadmin::ServiceDetails(const TestSupport::HttpStandInRequest &)> databaseFor;

    //! The reply to one request under "/service-details/".
    TestSupport::HttpStandInReply reply(const TestSupport::HttpStandInRequest &request) const;
    //! Serves the paths from the REST side.
    void addTo(TestSupport::HttpStandIn &rest) const;
};

} // namespace StandIn
