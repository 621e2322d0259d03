// What the local site's files server makes of a connection's bytes: the request
// is cut off the stream (head, Content-Length, body), and a GET or HEAD with a
// path and a Range is answered from the media folder. Whatever the bytes, a
// cut consumes no more than it was given, a body only ever holds bytes of the
// one file inside the media folder (never the file beside it outside, also not
// through the link that points there), and a 206 carries exactly the bytes its
// Content-Range names.
// fuzz-libs: Qt5::Core
// fuzz-sources: ../tests/support/httprequest.cpp ../tools/standin/proxyfiles.cpp
#include "standin/proxyfiles.h"
#include "support/httprequest.h"
#include "support/httpstandin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct Site
{
    Site()
    {
        QDir root(folder.path());
        root.mkpath(QStringLiteral("media/proxy-ab"));
        inside = QByteArray(3000, '\0');
        for (int i = 0; i < inside.size(); ++i)
            inside[i] = char('a' + i % 26);
        write(root.filePath(QStringLiteral("media/proxy-ab/clip.mp4")), inside);
        write(root.filePath(QStringLiteral("outside.mp4")), QByteArray(5000, '#'));
        QFile::link(root.filePath(QStringLiteral("outside.mp4")), root.filePath(QStringLiteral("media/proxy-ab/out.mp4")));
        files.reset(new StandIn::ProxyFiles(root.filePath(QStringLiteral("media"))));
    }

    static void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    }

    QTemporaryDir folder;
    QByteArray inside;
    std::unique_ptr<StandIn::ProxyFiles> files;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    static Site site;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    TestSupport::HttpStandInRequest request;
    const TestSupport::HttpRequestCut cut = TestSupport::cutHttpRequest(bytes, 1024, &request);
    if (cut.result == TestSupport::HttpRequestCut::Refused && cut.status != 413 && cut.status != 431)
        std::abort();
    if (cut.result != TestSupport::HttpRequestCut::Request)
        return 0;
    if (cut.consumed <= 0 || cut.consumed > bytes.size() || request.body.size() > 1024)
        std::abort();
    const TestSupport::HttpStandInReply reply = site.files->handle(request);
    if (reply.body.contains('#'))
        std::abort(); // the file outside the media folder was served
    if (reply.status == 200 && !reply.body.isEmpty() && reply.body != site.inside)
        std::abort();
    if (reply.status == 206) {
        QByteArray range;
        for (const auto &h : reply.headers) {
            if (h.first == "Content-Range")
                range = h.second;
        }
        // "bytes a-b/3000"
        const int dash = range.indexOf('-');
        const int slash = range.indexOf('/');
        if (!range.startsWith("bytes ") || dash < 0 || slash < dash)
            std::abort();
        const qint64 first = range.mid(6, dash - 6).toLongLong();
        const qint64 last = range.mid(dash + 1, slash - dash - 1).toLongLong();
        if (first < 0 || last < first || last >= site.inside.size())
            std::abort();
        if (request.method == "GET" && reply.body != site.inside.mid(int(first), int(last - first + 1)))
            std::abort();
    }
    return 0;
}
