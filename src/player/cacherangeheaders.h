#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Cache {

//! The byte-range headers of HTTP as the block cache speaks them: what it asks
//! for and what it accepts back. Every number from a reply is checked here.
class RangeHeaders
{
public:
    //! A "Content-Range" of bytes: first and last byte (inclusive) and the
    //! file's total size, -1 when the server sent "*".
    struct ContentRange
    {
        qint64 first = -1;
        qint64 last = -1;
        qint64 total = -1;
    };

    //! "bytes=first-last".
    static QByteArray rangeRequest(qint64 first, qint64 last);
    //! A "bytes first-last/total" or "bytes first-last/*" header; false for
    //! anything else (other units, "*" ranges, a last byte before the first
    //! or at or past the total, numbers that do not fit).
    static bool parseContentRange(const QByteArray &header, ContentRange *range);
    //! A "Content-Length": digits only, without sign or overflow.
    static bool parseContentLength(const QByteArray &header, qint64 *length);
};

} // namespace Cache
