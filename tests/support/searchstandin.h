#pragma once

#include "support/httpstandin.h"

#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <functional>

namespace TestSupport {

//! The search service's routes over a made-up catalogue: a search whose first
//! filter value is "tN" (as a tape search "t250") finds N clips with ids 1..N, sent
//! lowest first, and a direct search also one sequence. Cached searches are kept
//! until deleted and read by start and max_results. Requests can be held at a
//! gate, as a slow server holds them, and let through one by one; ranges can fail
//! or answer "complete": false a number of times.
class SearchStandIn
{
public:
    //! What a hit of clip \a id says beyond its id (the default: nothing).
    using HitMaker = std::function<QVariantMap(int id)>;

    SearchStandIn();

    bool start() { return m_server.start(); }
    quint16 port() const { return m_server.port(); }
    HttpStandIn &server() { return m_server; }

    void hold(bool held);
    //! Lets \a count held requests through.
    void release(int count = 1) { m_gate.release(count); }
    //! Waits (running the event loop) until \a count requests arrived, held or not.
    bool arrived(int count);
    int requestCount() const;
    //! "METHOD target" of every request, in order.
    QStringList log() const;
    void failRanges(bool fail);
    //! The next \a count range replies say the cache is not complete yet.
    void answerIncomplete(int count);
    void setHitMaker(HitMaker maker);

private:
    HttpStandInReply handle(const HttpStandInRequest &request);

    HttpStandIn m_server;
    mutable QMutex m_mutex;
    QSemaphore m_gate;
    bool m_held = false;
    bool m_failRanges = false;
    int m_incomplete = 0;
    HitMaker m_maker;
    QStringList m_log;
    QHash<QUuid, int> m_totals;
};

} // namespace TestSupport
