/*
 * Builds the range request and parses the replies' headers into checked numbers. Both parsers trim
 * the header and pass their digits through rangeHeaderNumber, so signs, inner blanks and overflow
 * fail alike. Results are written only on success.
 */
#include "player/cacherangeheaders.h"

#include <limits>

namespace Cache {

namespace {

bool rangeHeaderNumber(const QByteArray &text, qint64 *value)
{
    // The largest qint64 has 19 digits, so longer text is refused, even when it is only padded
    // with zeros.
    if (text.isEmpty() || text.size() > 19)
        return false;
    qint64 v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        // Tested before multiplying, so v never overflows: after 922337203685477580 a 7 still
        // fits, while an 8 lowers the limit to 922337203685477579 and is refused.
        if (v > (std::numeric_limits<qint64>::max() - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    *value = v;
    return true;
}

} // namespace

QByteArray RangeHeaders::rangeRequest(qint64 first, qint64 last)
{
    return "bytes=" + QByteArray::number(first) + '-' + QByteArray::number(last);
}

bool RangeHeaders::parseContentRange(const QByteArray &header, ContentRange *range)
{
    const QByteArray text = header.trimmed();
    // The size test comes first because at(5) needs six characters.
    if (text.size() < 6 || qstrnicmp(text.constData(), "bytes", 5) != 0 || (text.at(5) != ' ' && text.at(5) != '\t'))
        return false;
    const QByteArray spec = text.mid(6).trimmed();
    const int slash = spec.indexOf('/');
    if (slash < 0 || spec.indexOf('/', slash + 1) >= 0)
        return false;
    const QByteArray span = spec.left(slash);
    const QByteArray total = spec.mid(slash + 1);
    const int dash = span.indexOf('-');
    if (dash < 0)
        return false;
    ContentRange r;
    if (!rangeHeaderNumber(span.left(dash), &r.first) || !rangeHeaderNumber(span.mid(dash + 1), &r.last))
        return false;
    if (r.last < r.first)
        return false;
    if (total == "*") {
        r.total = -1;
    } else {
        // Positions are 0-based, so "0-99/100" passes and "0-100/100" fails.
        if (!rangeHeaderNumber(total, &r.total) || r.last >= r.total)
            return false;
    }
    *range = r;
    return true;
}

bool RangeHeaders::parseContentLength(const QByteArray &header, qint64 *length)
{
    return rangeHeaderNumber(header.trimmed(), length);
}

} // namespace Cache
