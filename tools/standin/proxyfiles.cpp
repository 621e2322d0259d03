#include "standin/proxyfiles.h"

#include "support/httpstandin.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <limits>

namespace StandIn {

namespace {

using Reply = TestSupport::HttpStandInReply;

// A range reply carries at most this much; a client asking for more gets the
// first part and asks again from where it ended, as range readers do.
constexpr qint64 maxRangeBytes = qint64(32) << 20;

Reply status(int code)
{
    Reply reply;
    reply.status = code;
    return reply;
}

//! "bytes=a-b", "bytes=a-" or "bytes=-n" over a file of \a size bytes; false for
//! a form this server does not take (several ranges) or a range past the end.
bool parseRange(const QByteArray &header, qint64 size, qint64 *first, qint64 *last, bool *unsatisfiable)
{
    *unsatisfiable = false;
    if (!header.startsWith("bytes=") || header.contains(','))
        return false;
    const QByteArray spec = header.mid(6).trimmed();
    const int dash = spec.indexOf('-');
    if (dash < 0)
        return false;
    const QByteArray a = spec.left(dash).trimmed();
    const QByteArray b = spec.mid(dash + 1).trimmed();
    bool okA = true;
    bool okB = true;
    if (a.isEmpty()) {
        const qint64 suffix = b.toLongLong(&okB);
        if (!okB || suffix <= 0) {
            *unsatisfiable = okB;
            return false;
        }
        *first = qMax<qint64>(0, size - suffix);
        *last = size - 1;
    } else {
        *first = a.toLongLong(&okA);
        *last = b.isEmpty() ? size - 1 : b.toLongLong(&okB);
        if (!okA || !okB || *first < 0)
            return false;
        if (*first >= size) {
            *unsatisfiable = true;
            return false;
        }
        if (*last < *first)
            return false;
        *last = qMin(*last, size - 1);
    }
    if (size == 0) {
        *unsatisfiable = true;
        return false;
    }
    return true;
}

QByteArray httpDate(const QDateTime &utc)
{
    return QLocale::c().toString(utc, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " GMT";
}

} // namespace

ProxyFiles::ProxyFiles(const QString &mediaRoot) : m_root(QFileInfo(mediaRoot).canonicalFilePath()) {}

QString ProxyFiles::fileFor(const QByteArray &path) const
{
    // "/images/images-ab/<name>" as the metadata client fetches resources, or
    // "/proxy-ab/<name>" relative to the server's root as a proxy URL names one.
    static const QRegularExpression form(QStringLiteral(
        "^/(?:([a-z]+)/)?(proxy|images|aaf|shared|asset|transcript)-([0-9A-Za-z]{2})/([0-9A-Za-z_.{}-]{1,200})$"));
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(QByteArray::fromPercentEncoding(path)));
    if (m_root.isEmpty() || !match.hasMatch() || match.captured(4).startsWith(QLatin1Char('.'))
        || (!match.captured(1).isEmpty() && match.captured(1) != match.captured(2)))
        return QString();
    const QString file = QStringLiteral("%1/%2/%2-%3/%4")
                             .arg(m_root, match.captured(2), match.captured(3), match.captured(4));
    // A link inside the media folder may not lead out of it.
    const QString canonical = QFileInfo(file).canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(m_root + QLatin1Char('/')))
        return QString();
    return canonical;
}

Reply ProxyFiles::handle(const TestSupport::HttpStandInRequest &request) const
{
    if (request.method != "GET" && request.method != "HEAD")
        return status(405);
    const int queryAt = request.target.indexOf('?');
    const QString name = fileFor(queryAt < 0 ? request.target : request.target.left(queryAt));
    if (name.isEmpty())
        return status(404);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "ProxyFiles::handle - cannot open" << name;
        return status(404);
    }
    const qint64 size = file.size();
    Reply reply;
    reply.headers = { { "Accept-Ranges", "bytes" }, { "Content-Type", "application/octet-stream" } };
    // A client's cache tells a replaced file by these: the date has whole
    // seconds, the tag the time to the millisecond and the size.
    const QDateTime modified = QFileInfo(name).lastModified().toUTC();
    if (modified.isValid()) {
        reply.headers.append({ "Last-Modified", httpDate(modified) });
        reply.headers.append({ "ETag", '"' + QByteArray::number(modified.toMSecsSinceEpoch(), 16) + '-'
                                           + QByteArray::number(size, 16) + '"' });
    }
    qint64 first = 0;
    qint64 last = size - 1;
    const QByteArray range = request.header("Range");
    if (!range.isEmpty()) {
        bool unsatisfiable = false;
        if (parseRange(range, size, &first, &last, &unsatisfiable)) {
            last = qMin(last, first + maxRangeBytes - 1);
            reply.status = 206;
            reply.headers.append({ "Content-Range", "bytes " + QByteArray::number(first) + '-'
                                                        + QByteArray::number(last) + '/' + QByteArray::number(size) });
        } else if (unsatisfiable) {
            reply.status = 416;
            reply.headers.append({ "Content-Range", "bytes */" + QByteArray::number(size) });
            return reply;
        } else {
            first = 0;
            last = size - 1;
        }
    }
    if (reply.status == 200 && size > maxRangeBytes * 8)
        return status(413);
    const qint64 length = size == 0 ? 0 : last - first + 1;
    if (request.method == "HEAD") {
        reply.headers.append({ "Content-Length", QByteArray::number(length) });
        return reply;
    }
    if (!file.seek(first)) {
        qWarning() << "ProxyFiles::handle - cannot seek in" << name;
        return status(500);
    }
    reply.body = file.read(length);
    if (reply.body.size() != length) {
        qWarning() << "ProxyFiles::handle - short read from" << name;
        return status(500);
    }
    return reply;
}

} // namespace StandIn
