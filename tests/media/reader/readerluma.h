#pragma once

// Pictures read through the whole reading framework (container, streams,
// decoder, seeks) beside what the ffmpeg command line decodes from the same
// file, compared by their luma.

#include "media/picture.h"
#include "media/frame.h"
#include "media/reader/framestream.h"
#include "media/reader/generalreader.h"
#include "media/reader/picturestream.h"
#include "media/reader/reader.h"
#include "support/mediafixtures.h"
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

//! The 10-bit luma samples of a v210 picture's whole frame as 16-bit
//! little-endian words, tight: each 16 bytes hold six pixels in four 32-bit
//! words, Y0 in bits 10-19 of the first, Y1 and Y2 in bits 0-9 and 20-29 of
//! the second, Y3 in bits 10-19 of the third, Y4 and Y5 as Y1 and Y2.
inline QByteArray v210Luma(const Media::Picture &picture)
{
    static const int word[6] = {0, 1, 1, 2, 3, 3};
    static const int shift[6] = {10, 0, 20, 10, 0, 20};
    const int width = picture.frameSize().width();
    const int height = picture.frameSize().height();
    QByteArray luma;
    luma.reserve(2 * width * height);
    for (int y = 0; y < height; ++y) {
        // A line's last group of six is whole even where the picture's
        // line length stops inside it.
        const Media::Plane plane = picture.plane(0);
        const QByteArray line = plane.withLineBytes(qMin(plane.stride(), (width + 5) / 6 * 16)).line(y).toByteArray();
        for (int x = 0; x < width; ++x) {
            const int at = (x / 6) * 16 + 4 * word[x % 6];
            if (at + 4 > line.size())
                return QByteArray();
            const quint32 bits = quint32(uchar(line[at])) | quint32(uchar(line[at + 1])) << 8
                                 | quint32(uchar(line[at + 2])) << 16 | quint32(uchar(line[at + 3])) << 24;
            const quint16 sample = quint16((bits >> shift[x % 6]) & 0x3FF);
            luma += char(sample & 0xFF);
            luma += char(sample >> 8);
        }
    }
    return luma;
}

//! The luma samples of every line of the picture's whole frame (8-bit
//! planar or packed 4:2:2; v210 as v210Luma gives them), tight; empty for
//! other packings.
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
    if (packing == Media::PackingUyvy10)
        return v210Luma(picture);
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
//! luma samples of width x height as they stand (no range change), in
//! display order: 8-bit, or with tenBits 10-bit samples as 16-bit
//! little-endian words.
inline QList<QByteArray> ffmpegLuma(const QString &path, int width, int height, bool tenBits = false)
{
    QByteArray out;
    QList<QByteArray> frames;
    const QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin", "-i", path, "-map", "0:v:0",
                           "-fps_mode", "passthrough", "-vf", "extractplanes=y", "-f", "rawvideo", "-pix_fmt",
                           tenBits ? "gray10le" : "gray", "-"};
    if (TestSupport::MediaFixtures::run(args, &out) != 0 || width <= 0 || height <= 0)
        return frames;
    const int size = width * height * (tenBits ? 2 : 1);
    for (int at = 0; at + size <= out.size(); at += size)
        frames << out.mid(at, size);
    return frames;
}

//! 10-bit luma as v210 keeps it: codes 0-3 and 1020-1023 are reserved
//! there, so samples are held to 4..1019.
inline QList<QByteArray> keptToV210(QList<QByteArray> frames)
{
    for (QByteArray &frame : frames) {
        for (int i = 0; i + 1 < frame.size(); i += 2) {
            const int sample = qBound(4, int(uchar(frame[i])) | int(uchar(frame[i + 1])) << 8, 1019);
            frame[i] = char(sample & 0xFF);
            frame[i + 1] = char(sample >> 8);
        }
    }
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

//! Seeks to each target in turn: empty when every picture is ffmpeg's and
//! the reader left pictures that nothing refers to out in at least half of
//! the seeks, else what went wrong first.
inline QString seeksLeavingOutUnreferencedPictures(Media::Reader &reader, const QList<QByteArray> &theirs,
                                                   const QList<int> &targets)
{
    auto *general = dynamic_cast<Media::GeneralReader *>(&reader);
    if (!general)
        return QStringLiteral("not a general reader");
    for (int frame : targets) {
        const QByteArray ours = lumaAfterSeek(reader, frame);
        if (ours != theirs.value(frame))
            return QStringLiteral("frame %1 after a seek is ffmpeg's frame %2 (%3 bytes)")
                .arg(frame)
                .arg(indexOf(theirs, ours))
                .arg(ours.size());
    }
    if (general->packetsLeftOut() < targets.size() / 2)
        return QStringLiteral("%1 packets left out in %2 seeks").arg(general->packetsLeftOut()).arg(targets.size());
    return QString();
}

} // namespace ReaderLuma
