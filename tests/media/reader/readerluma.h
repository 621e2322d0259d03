#pragma once

// Pictures read through the whole reading framework (container, streams,
// decoder, seeks) beside what the ffmpeg command line decodes from the same
// file, compared by their luma.

#include "media/picture.h"
#include "media/frame.h"
#include "media/reader/framestream.h"
#include "media/reader/picturestream.h"
#include "media/reader/reader.h"
#include "support/testsupport.h"

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QString>

#include <memory>

namespace ReaderLuma {

//! Opens the file through the reading framework with the container that
//! its file type names, the encoded pictures kept beside the decoded ones
//! or not; null (with a warning) when it does not initialise.
inline std::unique_ptr<Media::Reader> open(const QString &path, const Util::FileType &type, bool rawEssence = false)
{
    Media::OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(type);
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    if (!reader)
        return nullptr;
    reader->setRawVideoEssence(rawEssence);
    if (!reader->initialize() || !reader->pictureStream()) {
        qWarning() << "ReaderLuma: cannot read" << path;
        return nullptr;
    }
    return reader;
}

//! The luma samples of every line of the picture's whole frame (8-bit
//! planar or packed 4:2:2), tight; empty for other packings.
inline QByteArray lumaOf(const Media::Picture &picture)
{
    QByteArray luma;
    if (picture.isNull())
        return luma;
    const int width = picture.frameSize().width();
    const int height = picture.frameSize().height();
    const Media::PixelPacking packing = picture.packing();
    const bool planar = packing == Media::PackingYuv420p || packing == Media::PackingYuv422p
                        || packing == Media::PackingYuv444p || packing == Media::PackingYuv411p;
    const bool uyvy = packing == Media::PackingUyvy422;
    const bool yuyv = packing == Media::PackingYuv422;
    if (!planar && !uyvy && !yuyv)
        return luma;
    luma.reserve(width * height);
    for (int y = 0; y < height; ++y) {
        const QByteArray line = picture.plane(0).line(y).toByteArray();
        if (planar) {
            luma += line.left(width);
            continue;
        }
        for (int x = 0; x < width && 2 * x + 1 < line.size(); ++x)
            luma += line.at(2 * x + (uyvy ? 1 : 0));
    }
    return luma;
}

//! Every frame ffmpeg decodes from the file's first video stream, as its
//! 8-bit luma samples of width x height as they stand (no range change), in
//! display order.
inline QList<QByteArray> ffmpegLuma(const QString &path, int width, int height)
{
    QByteArray out, err;
    QList<QByteArray> frames;
    const QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin", "-i", path, "-map", "0:v:0",
                           "-fps_mode", "passthrough", "-vf", "extractplanes=y", "-f", "rawvideo", "-pix_fmt",
                           "gray", "-"};
    if (TestSupport::runProgram("ffmpeg", args, &out, &err) != 0 || width <= 0 || height <= 0) {
        qWarning() << "ffmpeg failed:" << err;
        return frames;
    }
    const int size = width * height;
    for (int at = 0; at + size <= out.size(); at += size)
        frames << out.mid(at, size);
    return frames;
}

//! The number of the first frame in the list equal to the luma, or -1.
inline int indexOf(const QList<QByteArray> &frames, const QByteArray &luma)
{
    return frames.indexOf(luma);
}

//! The picture of a frame read whole (with its sound and encoded picture)
//! after a seek to it.
inline QByteArray frameLumaAfterSeek(Media::Reader &reader, int frame)
{
    Media::FrameStream *frames = reader.frameStream();
    if (!frames || !frames->seek(frame))
        return QByteArray();
    return lumaOf(frames->getFrame().picture());
}

//! The picture of a frame after a seek to it.
inline QByteArray lumaAfterSeek(Media::Reader &reader, int frame)
{
    Media::PictureStream *pictures = reader.pictureStream();
    if (!pictures || !pictures->seek(frame))
        return QByteArray();
    return lumaOf(pictures->getPicture());
}

} // namespace ReaderLuma
