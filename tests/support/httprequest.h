#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace TestSupport {

//! One request as the stand-in received it.
struct HttpStandInRequest
{
    QByteArray method;
    QByteArray target; // path and query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int connection = 0; // number of the TCP connection it came on, from 1
    bool encrypted = false;

    //! The value of a header (names compared without regard to case); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

//! What the stand-in answers. A Content-Length among the headers is sent as it is
//! (a HEAD reply can announce a length without a body), or not at all when its value
//! is empty; otherwise the body's length is sent.
struct HttpStandInReply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool answer = true; // false: read the request and never answer
    bool close = false; // close the connection after answering
    int delayMs = 0;    // answer this many milliseconds after the request arrived
    //! A status sent in place of `status` although the server did the work: the
    //! reply a client sees when the answer is lost behind a failing proxy. The
    //! outcome kept for an idempotency key is the one with `status` and `body`.
    int sentStatus = 0;
    bool drop = false; // close the connection without answering
};

//! What cutting the first request off a connection's bytes gave.
struct HttpRequestCut
{
    enum Result {
        NeedMore, //!< the head or the body is not all there yet
        Request,  //!< a whole request, `consumed` bytes long
        Refused,  //!< no request this server takes: answer `status` and close
    };
    Result result = NeedMore;
    int status = 0;
    int consumed = 0;
};

//! Cuts the first request (head and a body of its Content-Length) off \a buffer.
//! A head without its end past 64 KiB is refused with 431, a bad, negative or
//! too large length (over \a maxBody) with 413.
HttpRequestCut cutHttpRequest(const QByteArray &buffer, qint64 maxBody, HttpStandInRequest *request);

} // namespace TestSupport
