#pragma once

#include "util/credentials.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Scan {
class JSONClient;
}

namespace Util {
class BackgroundWork;
}

//! The media-space browser's requests to the scan service (start a scan of a
//! space, stop its scan), sent one after another, in the order asked, on a
//! thread of their own: the service may be slow or away, and its client retries
//! for minutes, while the panel keeps answering.
class MediaSpaceScanRequests : public QObject
{
    Q_OBJECT

public:
    //! Makes the client a request is sent with; called on the request's thread.
    using ClientMaker = std::function<std::unique_ptr<Scan::JSONClient>(const Util::Credentials &credentials)>;

    //! \a makeClient defaults to the client of the service the service monitor names.
    explicit MediaSpaceScanRequests(QObject *parent = nullptr, ClientMaker makeClient = {});
    //! A request still waiting for the service is given up.
    ~MediaSpaceScanRequests() override;

    //! Asks for a scan of \a space to \a depth (0 quick, 1 normal, 2 full).
    void scan(const QString &space, int depth, bool createProxies, bool createEditingProxies,
              const Util::Credentials &credentials);
    //! Asks the service to stop the scans of \a space.
    void stop(const QString &space, const Util::Credentials &credentials);

    //! Whether a request is sent or waits to be.
    bool isWaiting() const;

signals:
    void waitingChanged(bool waiting);
    //! A scan was not started; \a error is the service's or the connection's answer.
    void scanFailed(const QString &space, const QString &error);

private:
    struct Request;
    struct Outcome;

    void add(const std::shared_ptr<Request> &request);
    void sendNext();
    void onSent();

    ClientMaker m_makeClient;
    Util::BackgroundWork *m_work;
    QList<std::shared_ptr<Request>> m_queue;
    std::shared_ptr<Request> m_sending;
    std::shared_ptr<Outcome> m_outcome;
};
