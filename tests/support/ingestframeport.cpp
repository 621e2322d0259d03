/*
 * Plays the sending side of a raw picture and sound stream. A new socket is in neither list until
 * onReadable() has read its whole id packet and the check has accepted the id; from then on
 * sendFrames() writes to it, called directly or by the timer. The packet builders depend only on
 * their arguments, so a test can work out the bytes of a given frame.
 */
#include "support/ingestframeport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace TestSupport {

namespace {

// Low byte first: 1500, which is 0x5DC, goes out as DC 05 00 00. The unsigned cast keeps the shift
// well defined for negative values.
void le32(QByteArray &out, qint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((quint32(v) >> (8 * i)) & 0xff));
}

// Kind (1 picture, 2 sound), compression, layout, then the timecode: rate
// numerator and denominator, drop flag, hours, minutes, seconds, frame.
QByteArray head(char kind, int frame)
{
    QByteArray out;
    out.append(kind).append(char(0)).append(char(0));
    // At 25 frames a second a minute has 1500 frames and an hour 90000, so frame 1537 reads
    // 10:01:01:12.
    for (qint32 v : { 25, 1, 0, 10 + frame / 90000, (frame / 1500) % 60, (frame / 25) % 60, frame % 25 })
        le32(out, v);
    return out;
}

} // namespace

// Clearing the lowest bit makes the width even, 65 becoming 64, because two neighbouring pixels
// share their colour bytes in UYVY.
IngestFramePort::IngestFramePort(const QHostAddress &address, const IdCheck &check, int width, int height,
                                 QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_check(check), m_width(qBound(2, width, 1920) & ~1),
      m_height(qBound(1, height, 1080))
{
    m_server->listen(address, 0);
    connect(m_server, &QTcpServer::newConnection, this, &IngestFramePort::onConnection);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] { sendFrames(1); });
}

IngestFramePort::~IngestFramePort() = default;

quint16 IngestFramePort::port() const
{
    return m_server->serverPort();
}

void IngestFramePort::setStreaming(bool on)
{
    if (on)
        m_timer.start();
    else
        m_timer.stop();
}

QByteArray IngestFramePort::picturePacket(int frame, int width, int height)
{
    QByteArray out = head(1, frame);
    le32(out, width);
    le32(out, height);
    out.append(QByteArray(8, '\0'));
    le32(out, width * height * 2);
    // UYVY: grey everywhere but a white bar two pixels wide that moves a step a frame.
    QByteArray picture(width * height * 2, char(0x80));
    // The bar wraps at the right edge: with width 64, frame 33 puts it at pixel 2, whose
    // brightness and its neighbour's are bytes 5 and 7 of the row. The width must be even and not
    // 0, so that the bar stays inside the row.
    const int bar = (frame * 2) % width;
    for (int y = 0; y < height; ++y) {
        char *row = picture.data() + y * width * 2;
        row[bar * 2 + 1] = char(235);
        row[bar * 2 + 3] = char(235);
    }
    return out + picture;
}

QByteArray IngestFramePort::soundPacket(int frame)
{
    QByteArray out = head(2, frame);
    le32(out, 0);
    return out;
}

void IngestFramePort::sendFrames(int count)
{
    for (int i = 0; i < count; ++i, ++m_frame) {
        const QByteArray picture = picturePacket(m_frame, m_width, m_height);
        const QByteArray sound = soundPacket(m_frame);
        for (const QPointer<QTcpSocket> &socket : qAsConst(m_video)) {
            // The QPointer becomes null when its socket is deleted after a disconnect; the entry
            // itself stays in the list.
            if (socket)
                socket->write(picture);
        }
        for (const QPointer<QTcpSocket> &socket : qAsConst(m_audio)) {
            if (socket)
                socket->write(sound);
        }
    }
}

void IngestFramePort::onConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void IngestFramePort::onReadable(QTcpSocket *socket)
{
    if (m_video.contains(socket) || m_audio.contains(socket)) {
        socket->readAll(); // nothing more is expected from the client
        return;
    }
    if (socket->bytesAvailable() < 4)
        return;
    // peek() leaves the length in the socket, so a packet that comes in pieces is examined afresh
    // at the next readyRead: "VIDEO:ab" waits for 4 + 8 bytes.
    const QByteArray length = socket->peek(4);
    const quint32 size = qFromBigEndian<quint32>(length.constData());
    // The id packet is short; anything longer is not one.
    if (size > 256) {
        ++m_refused;
        socket->close();
        return;
    }
    if (socket->bytesAvailable() < 4 + qint64(size))
        return;
    socket->read(4);
    const QString text = QString::fromUtf8(socket->read(size));
    const int colon = text.indexOf(QLatin1Char(':'));
    const QString name = text.left(colon);
    const QString id = text.mid(colon + 1);
    // Without a check function every id is refused.
    if (colon < 0 || !m_check || !m_check(id) || (name != QLatin1String("VIDEO") && name != QLatin1String("AUDIO"))) {
        ++m_refused;
        socket->close();
        return;
    }
    (name == QLatin1String("VIDEO") ? m_video : m_audio).append(socket);
}

} // namespace TestSupport
