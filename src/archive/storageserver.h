#pragma once

#include "archive/getmediaspacesop.h"
#include "widgets/mediaspacesource.h"

#include <QObject>

namespace Storage {

//! The user's media spaces from the admin service, fetched in the background
//! and kept for five minutes. Callers get the cached list at once and can tell
//! a failed fetch from an empty answer: a failure keeps the last good list,
//! says so through fetchFailed() and is tried again after a short pause.
class Server : public QObject, public MediaSpaceSource
{
    Q_OBJECT

public:
    class ServerImpl;
    using Clock = std::function<qint64()>;

    static constexpr int lifetimeMs = 300000;
    static constexpr int retryMs = 10000;

    //! The process-wide object; it registers itself as the media-space source.
    static Server *instance();
    //! Defaults: the signed-in user's admin client, a monotonic clock.
    explicit Server(AdminClientFactory factory = {}, Clock clock = {});
    ~Server() override;

    //! The cached list; queues a fetch when it is stale (or after a failure).
    QList<Kelm::MediaSpaceData> mediaSpaces() override;
    //! A fetch has finished successfully at least once.
    bool hasAnswer() const;
    //! The last fetch failed; lastError() says why.
    bool fetchFailed() const;
    QString lastError() const;
    bool isFetching() const;

signals:
    //! After every finished fetch, failed or not.
    void mediaSpacesChanged();

private:
    ServerImpl *d;
};

} // namespace Storage
