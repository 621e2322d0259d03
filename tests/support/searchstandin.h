#pragma once

#include "support/httpstandin.h"
#include "support/searchroutes.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace TestSupport {

class SearchCatalogue;

//! The search service's routes (see `SearchRoutes`) below "/search", over one of
//! two catalogues.
//!
//! The counted catalogue (the default): a search whose first filter value is "tN"
//! (as a tape search "t250") finds N clips with ids 1..N, sent lowest first, and a
//! direct search also one sequence; a page sorts by clip id whatever it is asked
//! to sort by. What each hit says beyond its id comes from `setHitMaker`.
//!
//! The generated catalogue (`useCatalogue`, `SearchCatalogue`): assets of index
//! i = 0..N-1 (100,000 by default), id i + 1, of the kind given by i % 20: 0-9
//! clips ("clip_id", "capture_id" i / 20 + 1, "data" with the clip's metadata),
//! 10-12 log entries ("log_entry_id", "capture_id"), 13-14 sequence markers
//! ("sequence_marker_id", "sequence_id" of the sequence of their block of 20),
//! 15 sequences, 16-18 images ("image_id"), 19 files ("file_id"). Every hit has
//! "name" "<colour> <noun> <id as 6 digits>" (colour i % 7 of red, blue, green,
//! amber, white, black, grey; noun (i / 7) % 11 of car, boat, tree, house, dog,
//! bridge, river, crowd, train, field, tower) and "comment" "<shot> shot of the
//! <noun>" (shot (i / 3) % 5 of wide, close, slow, handheld, aerial).
//!
//! Matching. The fields a filter may name ("fixed_field") and what each asset
//! holds: CLIPNAME (clips), LOG_NAME (log entries, markers), SEQUENCE_NAME
//! (sequences): the name; FILENAME (clips, images, files): the name with ".mov",
//! ".jpg" or ".pdf"; DIR (same kinds): "/spaces/Space <i % 4 + 1>/day<(i / 1000)
//! % 30 + 1, 2 digits>"; COMMENTS (all), LOG_COMMENT (log entries, markers): the
//! comment; SEQUENCE_ENTRY_NAME (sequences): "entry <noun>"; TAPE (clips, log
//! entries): "TAPE<(i / 20) % 250, 3 digits>"; PROJECT (clips, log entries,
//! sequences): "Project <(i / 5000) % 8 + 1>"; SCENE (clips): (i / 20) % 100 + 1;
//! TAKE (clips): i % 9 + 1; MEDIA_TYPE: video (audio for i % 20 == 9), log_entry,
//! sequence, image or file; MEDIA_SPACES_UUIDS: "{00000000-0000-4000-8000-<i % 4
//! + 1, 12 digits>}"; MEDIA_SPACES_NAMES: "Space <i % 4 + 1>"; CREATED and
//! CREATED_TIME: 2021-01-01T00:00:00Z plus i * 10 minutes in ISO form; CLIP_ID
//! (clips): the id; FILE_SIZE (clips, images, files): id * 7919 % 1000000007;
//! "CUSTOM_<key>": nothing. Where an asset has no value the field is empty. The
//! matches: CONTAINS, DOES_NOT_CONTAIN, CONTAINS_WORD (letters and digits
//! bounded), EQUAL_TO, IS_NOT_EQUAL_TO, BEGINS_WITH, ENDS_WITH, all without
//! regard to case; LESS_THAN, LESS_THAN_EQUAL_TO, GREATER_THAN,
//! GREATER_THAN_EQUAL_TO and their EARLIER_/LATER_ twins compare as numbers when
//! both sides are numbers, else as texts without regard to case (ISO dates
//! order as text), and never hold for an empty value. A "search" list holds when
//! any of its values does (for the two negated matches: when none does). A node
//! combines its filters and children by "combine" (MATCH_ALL, the default, or
//! MATCH_ANY); a node with neither finds everything. Any other field, match or
//! combine code, or a tree deeper than 32, is answered 400 naming it.
//!
//! Sorting and paging (both catalogues): "sort_by" names a field above and orders
//! by its value (numbers as numbers, texts without regard to case, assets
//! without a value first), ties in index order; no or another sort name keeps
//! index order. "sort_order=descending" is the exact reverse of the ascending
//! order; another value than ascending or descending is answered 400. A page is
//! "max_results" hits (50 when absent, at most 1000) from "start" (0 when
//! absent); text that is no number is answered 400. A page says "total" (all
//! hits), "start", "range" (hits in this page) and "complete" (true unless
//! `answerIncomplete` asks otherwise). Replies are Qt's variant stream when the
//! request accepts "application/x-qvariant", else JSON. The setting
//! "search/exclude-virtual-subclips" answers `setExcludeVirtualSubclips`'s value.
//!
//! Requests can be held at a gate, as a slow server holds them, and let through
//! one by one; searches (direct, and the creation of cached ones) and ranges can
//! fail with a status; ranges can answer "complete": false a number of times, with
//! their hits or, as a service still filling its cache, with none.
class SearchStandIn
{
public:
    //! What a hit of clip \a id says beyond its id (the default: nothing).
    using HitMaker = std::function<QVariantMap(int id)>;

    //! Over TLS (\a mode) the product's own search client reaches it, which speaks nothing else.
    explicit SearchStandIn(HttpStandIn::Mode mode = HttpStandIn::Plain);
    ~SearchStandIn() { m_server.stop(); }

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
    //! Range requests are answered \a status (a client error by default) while \a fail.
    void failRanges(bool fail, int status = 400);
    //! Direct searches and the creation of cached searches are answered \a status
    //! while \a fail.
    void failSearches(bool fail, int status = 500);
    //! The next \a count range replies say the cache is not complete yet; with
    //! \a withoutHits they carry no hits either.
    void answerIncomplete(int count, bool withoutHits = false);
    void setHitMaker(HitMaker maker);
    //! Searches find assets of \a catalogue from now on (null: the counted catalogue).
    void useCatalogue(std::shared_ptr<const SearchCatalogue> catalogue);
    void setExcludeVirtualSubclips(bool exclude);
    int cachedSearches() const { return m_routes.cachedSearches(); }

private:
    HttpStandInReply handle(const HttpStandInRequest &request);
    std::shared_ptr<const SearchHits> search(const QVariantMap &tree, QString *error);

    HttpStandIn m_server;
    mutable QMutex m_mutex;
    QSemaphore m_gate;
    bool m_held = false;
    int m_rangeFailure = 0;
    int m_searchFailure = 0;
    int m_incomplete = 0;
    bool m_incompleteWithoutHits = false;
    HitMaker m_maker;
    QStringList m_log;
    std::shared_ptr<const SearchCatalogue> m_catalogue;
    SearchRoutes m_routes;
};

} // namespace TestSupport
