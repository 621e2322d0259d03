#pragma once

#include "clients/rpc/adminservicedetails.h"
#include "data/capturedescription.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace TestSupport {
class IngestFramePort;
class IngestRestStandIn;
class IngestStandIn;
} // namespace TestSupport

namespace StandIn {

class SiteDatabase;
class MetadataService;

//! The site's one ingest server, recording a moving picture: its RPC side (one
//! source "Camera 1" with the demo user's mount, and one running capture job on
//! it), the streaming port that sends the picture with a running timecode from
//! 10:00:00:00 at 25 frames a second to every preview the server made a module
//! for, and its REST side with the capture list and a thumbnail of the current
//! picture. With the site's records, the capture has its clip, whose length
//! grows as the capture runs.
class SiteIngest : public QObject
{
    Q_OBJECT

public:
    //! The running capture's id, the one its log entries are stored against.
    static constexpr int captureId = 200;
    //! How often the clip's length and the thumbnail catch up with the picture.
    static constexpr int growIntervalMs = 1000;
    //! How often the server pings its clients: a client that hears nothing for
    //! its keep-alive time drops the connection and signs in again.
    static constexpr int pingIntervalMs = 10000;

    //! The server's id: the same at every start, as a real server's is.
    static QUuid serverId();

    SiteIngest(const QString &user, const QString &password, QObject *parent = nullptr);
    ~SiteIngest() override;

    //! Listens on 127.0.0.1 (0: a free port); false with the port that could not
    //! be had in \a failedPort.
    bool start(quint16 rpcPort, quint16 restPort, quint16 *failedPort);
    //! Another user of the site who may sign in to the server; before start().
    void addUser(const QString &user, const QString &password) { m_otherUsers.insert(user, password); }
    quint16 rpcPort() const;
    quint16 restPort() const;
    quint16 streamingPort() const;
    QUuid id() const;

    //! The server as the admin service lists it (its id in the password field).
    iadmin::ServiceDetails listed() const;
    //! The running capture as the capture list describes it.
    CaptureDescription capture() const;
    //! Frames recorded so far.
    qint64 frames() const;

    //! Stores the capture's clip among the site's records (once; a kept site has
    //! it already) and keeps its length up to date while the site runs; false
    //! with \a error when it cannot be stored.
    bool recordCapture(MetadataService &service, SiteDatabase &database, QString *error);
    //! The clip's id, or -1 before recordCapture.
    int clipId() const { return m_clipId; }

    //! The picture at a frame of the capture, as the thumbnail route sends it.
    static QByteArray thumbnail(qint64 frame);

    TestSupport::IngestStandIn &rpc() { return *m_rpc; }
    void setPingInterval(int ms) { m_pingTimer.setInterval(ms); }

private:
    void grow();

    std::unique_ptr<TestSupport::IngestStandIn> m_rpc;
    std::unique_ptr<TestSupport::IngestFramePort> m_frames;
    std::unique_ptr<TestSupport::IngestRestStandIn> m_rest;
    QString m_user;
    QString m_password;
    QHash<QString, QString> m_otherUsers;
    QTimer m_growTimer;
    QTimer m_pingTimer;
    int m_grown = 0;
    SiteDatabase *m_database = nullptr;
    int m_clipId = -1;
};

} // namespace StandIn
