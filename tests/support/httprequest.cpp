/*
 * Cuts one HTTP request at a time off the bytes a connection has gathered, without keeping state:
 * the caller passes the whole buffer again when more arrives. The result says whether to wait, to
 * take the request and drop its bytes, or to refuse.
 */
#include "support/httprequest.h"

#include <limits>

namespace TestSupport {

namespace {

// A head larger than this without its end is no request this server takes.
constexpr int maxHead = 64 * 1024;

} // namespace

QByteArray HttpStandInRequest::header(const QByteArray &name) const
{
    // With repeated headers the first one wins.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

bool HttpStandInRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

HttpRequestCut cutHttpRequest(const QByteArray &buffer, qint64 maxBody, HttpStandInRequest *request)
{
    HttpRequestCut cut;
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0 || end > maxHead) {
        if (buffer.size() > maxHead) {
            cut.result = HttpRequestCut::Refused;
            cut.status = 431;
        }
        // Still NeedMore when the head is merely unfinished.
        return cut;
    }
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    HttpStandInRequest parsed;
    // value() gives an empty array for a missing part, so a short request line leaves method or
    // target empty.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    parsed.method = first.value(0);
    parsed.target = first.value(1);
    qint64 length = 0;
    bool lengthOk = true;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        parsed.headers.append({ name, value });
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong(&lengthOk);
    }
    // The last test keeps end + 4 + length within int for the casts below.
    if (!lengthOk || length < 0 || length > maxBody || length > std::numeric_limits<int>::max() - end - 4) {
        cut.result = HttpRequestCut::Refused;
        cut.status = 413;
        return cut;
    }
    if (buffer.size() < end + 4 + length)
        return cut;
    // With the blank line found at 40 and a length of 5, the body starts at 44 and consumed is 49;
    // later bytes belong to the next request.
    parsed.body = buffer.mid(end + 4, int(length));
    cut.result = HttpRequestCut::Request;
    cut.consumed = end + 4 + int(length);
    *request = parsed;
    return cut;
}

} // namespace TestSupport
