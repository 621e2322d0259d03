#pragma once

#include "support/httprequest.h"

#include <QString>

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
    //! Serves every method on every path of \a server (an HTTP stand-in) from here.
    template<typename Server>
    void addTo(Server &server) const
    {
        const ProxyFiles files = *this;
        for (const char *method : { "GET", "HEAD", "POST", "PUT", "DELETE" })
            server.addRoute(method, "/*", [files](const TestSupport::HttpStandInRequest &request) { return files.handle(request); });
    }

    //! The file a request path names inside the media folder, or an empty text.
    QString fileFor(const QByteArray &path) const;

private:
    QString m_root;
};

} // namespace StandIn
