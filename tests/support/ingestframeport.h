#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace TestSupport {

//! The streaming port of an ingest server: each connection opens with an id
//! packet ("VIDEO:{id}" or "AUDIO:{id}" behind a 4-byte big-endian length) whose
//! id must be the "connection-id" of an output module the server made; others
//! are closed. Announced sockets get a moving test picture (a bright bar that
//! steps one column a frame over grey, 4:2:2 8-bit) and silent sound, 25 frames
//! a second from 10:00:00:00, on demand or from a timer.
class IngestFramePort : public QObject
{
public:
    using IdCheck = std::function<bool(const QString &connectionId)>;

    IngestFramePort(const QHostAddress &address, const IdCheck &check, int width = 64, int height = 36,
                    QObject *parent = nullptr);
    ~IngestFramePort() override;

    quint16 port() const;
    //! Sends the next \a count frames to every announced socket.
    void sendFrames(int count);
    //! Sends frames at 25 a second while on.
    void setStreaming(bool on);
    int announcedVideo() const { return m_video.size(); }
    int announcedAudio() const { return m_audio.size(); }
    int refused() const { return m_refused; }
    int framesSent() const { return m_frame; }

    //! One picture packet of the raw stream, and one sound packet without samples.
    static QByteArray picturePacket(int frame, int width, int height);
    static QByteArray soundPacket(int frame);

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);

    QTcpServer *m_server;
    IdCheck m_check;
    int m_width;
    int m_height;
    QList<QPointer<QTcpSocket>> m_video;
    QList<QPointer<QTcpSocket>> m_audio;
    int m_refused = 0;
    int m_frame = 0;
    QTimer m_timer;
};

} // namespace TestSupport
