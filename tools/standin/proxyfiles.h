#pragma once

#include <QString>

namespace TestSupport {
class HttpStandIn;
struct HttpStandInReply;
struct HttpStandInRequest;
} // namespace TestSupport

namespace StandIn {

//! The files HTTP server's side that the player's proxy cache reads: GET and
//! HEAD of "/<kind>-<bucket>/<name>" (proxies, images ...) from the site's media
//! folder, with single byte ranges answered 206 and a Content-Range. Nothing
//! outside the media folder is ever named by a request.
class ProxyFiles
{
public:
    explicit ProxyFiles(const QString &mediaRoot);

    TestSupport::HttpStandInReply handle(const TestSupport::HttpStandInRequest &request) const;
    void addTo(TestSupport::HttpStandIn &server) const;

    //! The file a request path names inside the media folder, or an empty text.
    QString fileFor(const QByteArray &path) const;

private:
    QString m_root;
};

} // namespace StandIn
