#pragma once

// Pictures and settings for the player tests.

#include "media/colormatrix.h"
#include "media/ownedpicture.h"
#include "media/reader/codec/codecaudiodecoders.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/codec/mpeg2container.h"
#include "media/reader/dnx/dnxdecoders.h"
#include "media/reader/ffmpeg/ffmpegformats.h"
#include "media/reader/mov/movcontainer.h"
#include "media/reader/mxf/registermxfcontainers.h"

#include "support/mediafixtures.h"
#include "support/testsupport.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <functional>

namespace PlayerTestSupport {

//! Runs work on a thread of its own and returns when it has ended.
inline void runOnAnotherThread(const std::function<void()> &work)
{
    QScopedPointer<QThread> worker(QThread::create(work));
    worker->start();
    worker->wait();
}

//! The containers and decoders the client registers at start-up.
inline void registerFormats()
{
    static const bool done = [] {
        Media::registerCodecDecoders();
        Media::registerCodecAudioDecoders();
        Media::registerDnxDecoders();
        Media::registerMxfContainers();
        Media::registerMovContainer();
        Media::registerMpeg2Container();
        Media::registerFfmpegFormats();
        return true;
    }();
    Q_UNUSED(done)
}

//! The MD5 of the luma plane of every frame ffmpeg decodes from the file,
//! in frame order: the plane taken as it is, without a range conversion.
//! With `asDecoded` every decoded picture once, as the file's timestamps
//! stand (some MXF muxers leave them uneven, and ffmpeg's frame-rate
//! keeping would drop or repeat a picture).
inline QStringList ffmpegLumaMd5s(const QString &path, bool asDecoded = false)
{
    QStringList output{QStringLiteral("-vf"), QStringLiteral("extractplanes=y"), QStringLiteral("-f"),
                       QStringLiteral("framemd5")};
    if (asDecoded)
        output = QStringList{QStringLiteral("-fps_mode"), QStringLiteral("passthrough")} + output;
    const QByteArray text =
        TestSupport::MediaFixtures::decode({QStringLiteral("-i"), path, QStringLiteral("-an")}, output);
    QStringList hashes;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            hashes << QString::fromLatin1(line.split(',').last().trimmed());
    }
    return hashes;
}

//! The MD5 of a planar picture's active luma, tight lines: what ffmpeg's
//! framemd5 in gray gives for the same frame. Chroma is left out because
//! decoders may hand 4:2:0 material over as 4:2:2.
inline QString lumaMd5(const Media::Picture &picture)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    const int width = picture.activeSize().width(), height = picture.activeSize().height();
    const Media::Plane &p = picture.plane(0);
    const uchar *data = p.data().constData();
    if (!data)
        return QString();
    // Packed 4:2:2 keeps luma in every other byte.
    const int packedOffset = picture.packing() == Media::PackingUyvy422 ? 1
                             : picture.packing() == Media::PackingYuv422 ? 0
                                                                         : -1;
    const int bytes = Media::planarLineBytes(picture.packing(), width, 0);
    if (packedOffset < 0 && bytes <= 0)
        return QString();
    QByteArray luma(width, '\0');
    for (int line = 0; line < height; ++line) {
        const uchar *from = data + qint64(picture.geometry().top() + line) * p.stride();
        if (packedOffset < 0) {
            hash.addData(reinterpret_cast<const char *>(from), bytes);
            continue;
        }
        for (int x = 0; x < width; ++x)
            luma[x] = char(from[2 * x + packedOffset]);
        hash.addData(luma);
    }
    return QString::fromLatin1(hash.result().toHex());
}

//! Makes a clip with the ffmpeg command line: a moving test picture (and a
//! tone when audio is set) of the size, rate and frame count, encoded with
//! the codec options; the path, empty when ffmpeg failed.
inline QString makeClip(const QString &dir, const QString &name, const QString &size, const QString &rate,
                        int frames, const QStringList &codec, bool audio = true)
{
    const QString path = QDir(dir).filePath(name);
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                          QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc2=size=%1:rate=%2").arg(size, rate)};
    const QStringList parts = rate.split(QLatin1Char('/'));
    const double seconds = frames * (parts.size() > 1 ? parts[1].toDouble() : 1.0) / parts[0].toDouble();
    if (audio)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds, 0, 'f', 6);
    // A length in time, not frames: a frame limit stops the run before the
    // sound of the last frames is written.
    arguments << QStringLiteral("-t") << QString::number(seconds, 'f', 6) << codec;
    if (audio)
        arguments << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le");
    return TestSupport::MediaFixtures::makeOnce(path, arguments) ? path : QString();
}

//! A three-frame Motion JPEG AVI of 64x48 in the given JPEG pixel format:
//! four vertical bands, 16 pixels wide, of black, dark grey, light grey and
//! white (the RGB levels in `motionJpegBandLevels`).
inline QString makeMotionJpegBands(const QString &dir, const QString &name, const QString &pixelFormat)
{
    const QString path = QDir(dir).filePath(name);
    const QStringList arguments{
        QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("color=c=white:size=64x48:rate=25:duration=0.12,format=rgb24,"
                       "drawbox=x=0:y=0:w=16:h=48:color=black:t=fill,drawbox=x=16:y=0:w=16:h=48:color=0x202020:t=fill,"
                       "drawbox=x=32:y=0:w=16:h=48:color=0xE0E0E0:t=fill"),
        QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("2"),
        QStringLiteral("-pix_fmt"), pixelFormat};
    return TestSupport::MediaFixtures::makeOnce(path, arguments) ? path : QString();
}

const int motionJpegBandLevels[4] = {0, 32, 224, 255};

//! The longest time the calling thread's event loop went without turning
//! while the meter lived: how long the GUI thread was frozen.
class LoopGapMeter
{
public:
    LoopGapMeter()
    {
        m_clock.start();
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = qMax(m_longest, m_clock.restart()); });
        m_timer.start();
    }
    qint64 longestMs() const { return qMax(m_longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

//! A 4:4:4 planar picture whose Y'CbCr at (x, y) comes from f; progressive
//! unless a field dominance is given, its lines stored in display order.
inline Media::OwnedPicture yuvPicture(int width, int height, const std::function<QVector<int>(int, int)> &f,
                                      int dominance = 1)
{
    Media::OwnedPicture owned(Media::PackingYuv444p, dominance, 1, Media::FrameGeometry::fromSize(width, height),
                              Media::ColorTable());
    Media::Picture &p = owned.picture();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QVector<int> v = f(x, y);
            for (int plane = 0; plane < 3; ++plane)
                p.plane(plane).data().data()[y * p.plane(plane).stride() + x] = uint8_t(v[plane]);
        }
    }
    return owned;
}

//! The RGB that the system's own fixed-point equations give for Y'CbCr.
inline QColor expectedRgb(const QVector<int> &yuv, Media::YcbcrMatrix matrix)
{
    const Media::ColorMatrix::Coefficients &m = Media::ColorMatrix::coefficients(matrix);
    return QColor(Media::ColorMatrix::yuvToR(m, yuv[0], yuv[1], yuv[2]),
                  Media::ColorMatrix::yuvToG(m, yuv[0], yuv[1], yuv[2]),
                  Media::ColorMatrix::yuvToB(m, yuv[0], yuv[1], yuv[2]));
}

inline bool near(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace PlayerTestSupport
