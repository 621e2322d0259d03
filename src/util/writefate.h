#pragma once

#include <QString>

namespace Util {

//! What the answer to a write says of it. Every write road (log entries, markers,
//! clip fields, custom fields, projects, sequences, templates, saved searches)
//! decides with these, so that they all agree on what is sent again.
enum class WriteFate {
    //! The server took it.
    Stored,
    //! The server answered that it will not take it as it is (a right missing, a
    //! record gone or in conflict): sending it again gets the same answer.
    Refused,
    //! No answer that settles it (none in time, a dropped connection, a server
    //! error, "took too long", "too many requests", or 401: the service no longer
    //! holds the sign-in, which says nothing of the change): a later try may
    //! store it.
    Unsettled,
};

//! Whether an HTTP status refuses a request for good: a 4xx other than 401
//! (the sign-in lapsed), 408 (request time-out) and 429 (too many requests),
//! which ask for a later try.
bool isRefusalStatus(int status);
//! The fate of the calling thread's last request (JSONClient's record of it),
//! \a ok being what the write call returned. A 401 also tells UserNotices that
//! the sign-in is needed again.
WriteFate lastWriteFate(bool ok);
//! Whether the calling thread's last request failed with 401: the change waits
//! for the next sign-in.
bool lastWriteNeedsSignIn();
//! Why the server refused the calling thread's last request, in words for the
//! user: its own reason when it gave one, else what the status means.
QString lastRefusalReason();

} // namespace Util
