// A 1080p25 live source read the way a live channel reads it: ffmpeg-made
// testsrc2 pictures (UYVY, 4 MB each) in the ingest server's picture packets on
// a local TCP socket into the player's SocketInput. Two figures:
//  - frames per second and processor time per frame (user and system): the
//    packets sent back to back, until the input has published the last one;
//    the processor time both whole (the bench's sending thread included on
//    both sides) and the receiving side's alone (the input's thread; ffmpeg);
//  - send-to-display delay: one packet at a time, from its first byte written
//    to the frame read back as the player's display does (getFrame);
// beside them ffmpeg reading the same pictures, unwrapped, from a TCP socket in
// the same run (-f rawvideo ... -i tcp://... -f null -). Run:
//   build/bench/bench_ingest [frames, default 250]
#include "player/socketinput.h"
#include "support/ingestframeport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sys/resource.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPictureBytes = kWidth * kHeight * 2;
constexpr int kPictures = 25;

double processorSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Written part by part: the packet's head and its picture are not joined first,
// which would cost the sender a copy ffmpeg's sender does not make.
bool writeAll(QTcpSocket *socket, std::initializer_list<QByteArray> parts)
{
    for (const QByteArray &bytes : parts) {
        if (socket->write(bytes) != bytes.size())
            return false;
    }
    while (socket->bytesToWrite() > 0) {
        if (!socket->waitForBytesWritten(10000))
            return false;
    }
    return true;
}

//! The packet head of frame \a frame: the stand-in's packet without its picture.
QByteArray packetHead(int frame)
{
    const QByteArray packet = TestSupport::IngestFramePort::picturePacket(frame, kWidth, kHeight);
    return packet.left(packet.size() - kPictureBytes);
}

struct Pair
{
    QTcpSocket *client = nullptr;
    QTcpSocket *server = nullptr;
};

Pair connectedPair(QTcpServer &listener)
{
    Pair pair;
    pair.client = new QTcpSocket;
    pair.client->connectToHost(QHostAddress::LocalHost, listener.serverPort());
    if (!pair.client->waitForConnected(5000) || !listener.waitForNewConnection(5000))
        return {};
    pair.server = listener.nextPendingConnection();
    return pair;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(25, atoi(argv[1])) : 250;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("testsrc.uyvy"));
    QProcess make;
    make.start(QStringLiteral("ffmpeg"),
               { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v",
                 QString::number(kPictures), "-pix_fmt", "uyvy422", "-f", "rawvideo", path });
    if (!make.waitForFinished(120000) || make.exitCode() != 0) {
        std::printf("ffmpeg could not make the pictures: %s\n", make.readAllStandardError().constData());
        return 1;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != qint64(kPictureBytes) * kPictures) {
        std::printf("the pictures are not %d frames of 1080p UYVY\n", kPictures);
        return 1;
    }
    QList<QByteArray> pictures;
    for (int i = 0; i < kPictures; ++i)
        pictures.append(file.read(kPictureBytes));

    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost)) {
        std::printf("no local port\n");
        return 1;
    }

    // Ours, back to back.
    double ourFps = -1;
    double ourCpu = -1;
    double ourReceiver = -1;
    {
        Pair pair = connectedPair(listener);
        if (!pair.server)
            return 1;
        SocketInput input(pair.client, nullptr);
        QList<QByteArray> heads;
        for (int i = 0; i < frames; ++i)
            heads.append(packetHead(i));
        const double cpuBefore = processorSeconds(RUSAGE_SELF);
        const double senderBefore = processorSeconds(RUSAGE_THREAD);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < frames; ++i) {
            if (!writeAll(pair.server, { heads.at(i), pictures.at(i % kPictures) })) {
                std::printf("the input stopped reading at frame %d\n", i);
                return 1;
            }
        }
        if (!waitFor([&] { return input.writeCount() >= frames; }, 30000)) {
            std::printf("the input published %d of %d frames\n", input.writeCount(), frames);
            return 1;
        }
        ourFps = frames / (timer.nsecsElapsed() / 1e9);
        ourCpu = (processorSeconds(RUSAGE_SELF) - cpuBefore) / frames;
        ourReceiver = ourCpu - (processorSeconds(RUSAGE_THREAD) - senderBefore) / frames;
        delete pair.server;
    }

    // Ours, one frame at a time: send to display.
    QList<double> delays;
    {
        Pair pair = connectedPair(listener);
        if (!pair.server)
            return 1;
        SocketInput input(pair.client, nullptr);
        const int paced = std::min(frames, 100);
        for (int i = 0; i < paced; ++i) {
            const QByteArray head = packetHead(i);
            const int before = input.writeCount();
            QElapsedTimer timer;
            timer.start();
            if (!writeAll(pair.server, { head, pictures.at(i % kPictures) })
                || !waitFor([&] { return input.writeCount() > before; }, 10000)) {
                std::printf("frame %d did not arrive\n", i);
                return 1;
            }
            input.setPosition(input.position() + 1);
            const Media::Frame frame = input.getFrame();
            Q_UNUSED(frame);
            delays.append(timer.nsecsElapsed() / 1e6);
        }
        delete pair.server;
    }

    // ffmpeg on the same pictures from a TCP socket.
    double ffmpegFps = -1;
    double ffmpegCpu = -1;
    double ffmpegReceiver = -1;
    {
        const double selfBefore = processorSeconds(RUSAGE_SELF);
        const double childrenBefore = processorSeconds(RUSAGE_CHILDREN);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     { "-v", "error", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-video_size", "1920x1080",
                       "-framerate", "25", "-i",
                       QStringLiteral("tcp://127.0.0.1:%1").arg(listener.serverPort()), "-f", "null", "-" });
        if (!listener.waitForNewConnection(30000)) {
            std::printf("ffmpeg did not connect: %s\n", ffmpeg.readAllStandardError().constData());
            return 1;
        }
        QTcpSocket *socket = listener.nextPendingConnection();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < frames; ++i)
            writeAll(socket, { pictures.at(i % kPictures) });
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(10000);
        ffmpeg.waitForFinished(60000);
        ffmpegFps = frames / (timer.nsecsElapsed() / 1e9);
        ffmpegReceiver = (processorSeconds(RUSAGE_CHILDREN) - childrenBefore) / frames;
        ffmpegCpu = (processorSeconds(RUSAGE_SELF) - selfBefore) / frames + ffmpegReceiver;
        delete socket;
    }

    std::printf("1080p25 live source, %d frames of %d bytes over local TCP\n", frames, kPictureBytes);
    std::printf("  SocketInput   %8.1f frames/s, processor a frame %6.2f ms (receiving %6.2f ms); send-to-display "
                "median %.2f ms (%d frames)\n",
                ourFps, ourCpu * 1e3, ourReceiver * 1e3, median(delays), int(delays.size()));
    std::printf("  ffmpeg -f null %7.1f frames/s, processor a frame %6.2f ms (receiving %6.2f ms)\n", ffmpegFps,
                ffmpegCpu * 1e3, ffmpegReceiver * 1e3);
    std::printf("  ratio ours/ffmpeg: frame rate %.2f, processor time %.2f (receiving %.2f)\n", ourFps / ffmpegFps,
                ourCpu / ffmpegCpu, ourReceiver / ffmpegReceiver);
    return 0;
}
