/*
 * Reads a clip's XML sidecar into a Media::ClipInfo. The frame rate word is read first, because
 * both the choice of encoding from the codec table and the start timecode depend on it. An empty
 * path or an unreadable document gives an empty info, while a single unusable value costs only its
 * own field. The thumbnail is found from the clip's path, not from the document.
 */
#include "devices/xdcammetadata.h"

#include "devices/devicexml.h"
#include "devices/structure.h"
#include "media/encodings.h"
#include "media/timecode.h"
#include "util/imageutils.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

namespace XDCam {

namespace {

// Rows hold functions, so an encoding is built only for the row that matches. Only pal may be
// null; the other two are called without a test.
struct XdcamCodec
{
    const char *name;
    Media::Encoding (*interlaced)();
    Media::Encoding (*progressive)();
    //! At exactly 25/1 this one replaces both.
    Media::Encoding (*pal)();
};

using namespace Media::Encodings;

const XdcamCodec xdcamCodecs[] = {
    {"DV25DATA_411", &dv25_ntsc, &dv25_ntsc, nullptr},
    {"DV25DATA_420", &dv25_pal_consumer, &dv25_pal_consumer, nullptr},
    {"IMX30", &imx30_ntsc, &imx30_ntsc, &imx30_pal},
    {"IMX40", &imx40_ntsc, &imx40_ntsc, &imx40_pal},
    {"IMX50", &imx50_ntsc, &imx50_ntsc, &imx50_pal},
    {"MPEG2HD25CBR_1440_1080_MP@H-14", &xdcam_hd_ex_sp_420_cbr_1080i, &xdcam_hd_ex_sp_420_cbr_1080p, nullptr},
    {"MPEG2HD35_1440_1080_MP@HL", &xdcam_hd_hq_420_vbr_1080i, &xdcam_hd_hq_420_vbr_1080p, nullptr},
    {"MPEG2HD50CBR_1920_1080_422P@HL", &xdcam_hd_422_cbr_1080i, &xdcam_hd_422_cbr_1080p, nullptr},
    {"MPEG2HD25CBR_1280_720_MP@HL", &xdcam_hd_ex_sp_420_cbr_720p, &xdcam_hd_ex_sp_420_cbr_720p, nullptr},
    {"MPEG2HD50CBR_1280_720_422P@HL", &xdcam_hd_422_cbr_720p, &xdcam_hd_422_cbr_720p, nullptr},
    {"MPEG2HD35_1920_1080_MP@HL", &xdcam_ex_hq_420_vbr_1080i, &xdcam_ex_hq_420_vbr_1080p, nullptr},
    {"MPEG2HD35_1280_720_MP@HL", &xdcam_ex_hq_420_vbr_720p, &xdcam_ex_hq_420_vbr_720p, nullptr},
    {"AVC50_1920_1080_H422P@L41", &xavclong50_1080i, &xavclong50_1080p, nullptr},
    {"AVC_4096_2160_H422IP@L51", &avc_high, &avc_high, nullptr},
    {"AVC_4096_2160_H422IP@L52", &avc_high, &avc_high, nullptr},
    {"AVC_3840_2160_H422IP@L51", &avc_high, &avc_high, nullptr},
    {"AVC_3840_2160_H422IP@L52", &avc_high, &avc_high, nullptr},
    {"AVC100CBG_1920_1080_H422IP@L41", &avc100_1080i, &avc100_1080p, nullptr},
    {"AVC100CBG_1920_1080_H422IP@L42", &avc100_1080i, &avc100_1080p, nullptr},
    {"AVC_3840_2160_HP@L52", &avc_long_high, &avc_long_high, nullptr},
};

// Codec names are compared exactly, case included. The 25/1 variant is tried before the scan type,
// so IMX50 at 25/1 gives imx50_pal even when progressive is set.
Media::Encoding xdcamEncoding(const QString &codec, const Media::FrameRate &rate, bool progressive)
{
    for (const XdcamCodec &row : xdcamCodecs) {
        if (codec != QLatin1String(row.name))
            continue;
        if (row.pal && rate == Media::FrameRate(25, 1, false))
            return row.pal();
        return progressive ? row.progressive() : row.interlaced();
    }
    // Stands outside the table because this encoding is adjusted after it is built, which a row of
    // plain functions has no place for.
    if (codec == QLatin1String("F55RAWSQ_4096_2160")) {
        Media::Encoding encoding = uncompressed_16_bit();
        encoding.setDominance(1, false);
        return encoding;
    }
    qWarning() << "XDCAM: unsupported codec string:" << codec;
    return Media::Encoding();
}

// An unknown name is logged and gives unknown(), and the clip is still read.
AudioEncoding xdcamAudioEncoding(const QString &text)
{
    if (text == QLatin1String("LPCM16"))
        return AudioEncoding::pcm16le();
    if (text == QLatin1String("LPCM24"))
        return AudioEncoding::pcm24le();
    qWarning() << "XDCAM: unsupported audio encoding string:" << text;
    return AudioEncoding::unknown();
}

//! Most channels a clip of these cards can carry; a larger count in a file is
//! not believed.
constexpr int maxXdcamChannels = 64;

} // namespace

// The digit pairs run from frames to hours: "12345601" is 01:56:34:12. With a tcFps of 30 the
// frame number 12 is used as it stands, or doubled to 24 when halfStep is set. Text that is not
// eight characters long gives a default Timecode.
Media::Timecode startTimecode(const QString &value, int tcFps, bool halfStep, const Media::FrameRate &rate)
{
    if (value.size() != 8)
        return Media::Timecode();
    const int hours = value.mid(6, 2).toInt();
    const int minutes = value.mid(4, 2).toInt();
    const int seconds = value.mid(2, 2).toInt();
    int frames = value.mid(0, 2).toInt();
    bool adjusted = false;
    if (frames < tcFps) {
        if (halfStep) {
            qWarning() << "Need frame number adjustment" << frames << "tcFps:" << tcFps << "half step:" << halfStep;
            frames *= 2;
            adjusted = true;
        }
    } else {
        qWarning() << "Need frame number adjustment" << frames << "tcFps:" << tcFps << "half step:" << halfStep;
        // Numbers from tcFps upwards lose 40 first: with a tcFps of 30, 52 becomes 12, or 24 with
        // a half step. When tcFps is 0, a frame number of 12 comes here too, turns into -28 and
        // ends as 0 below.
        frames -= 40;
        if (halfStep)
            frames *= 2;
        adjusted = true;
    }
    // Only an adjusted number is checked against the rate. One that falls outside becomes 0, so
    // hours, minutes and seconds are kept.
    if (adjusted) {
        if (frames < 0) {
            qWarning() << " adjustment yielded invalid frame number (<0)";
            frames = 0;
        } else if (frames >= rate.nominalFps()) {
            qWarning() << " adjustment yielded invalid frame number (>fr)";
            frames = 0;
        }
    }
    return Media::Timecode(hours, minutes, seconds, frames, rate);
}

// Works on the path alone: "/card/Clip/C0001.MXF" gives "/card/Thmbnl/C0001T01.jpg". A clip whose
// folder is not named "Clip", or that has no Thmbnl folder beside it, gives an empty string. The
// picture itself may still be missing.
QString thumbnailFile(const QString &clipPath)
{
    const QFileInfo clip(clipPath);
    QDir folder = clip.absoluteDir();
    if (folder.dirName() != QLatin1String("Clip") || !folder.cdUp())
        return QString();
    // Copied after cdUp, so the limit for the next step is the folder that holds Clip.
    const QDir card(folder);
    if (!Structure::enterInside(folder, {QStringLiteral("Thmbnl")}, card))
        return QString();
    return folder.absoluteFilePath(clip.completeBaseName() + QStringLiteral("T01.jpg"));
}

Media::ClipInfo readClipMetaData(const QString &metaDataFile, const QString &clipPath)
{
    Media::ClipInfo info;
    if (metaDataFile.isEmpty())
        return info;
    const QDomDocument document = DeviceXML::readClipData(metaDataFile);
    if (document.isNull())
        return info;
    using DeviceXML::elementAttribute;

    const QString rateWord = elementAttribute(document, QStringLiteral("VideoFrame"), QStringLiteral("formatFps"), false);
    const Media::FrameRate rate = DeviceXML::frameRate(rateWord, true);
    // "29.97p" counts as progressive and "59.94i" does not; "23.98" carries no letter and counts
    // as progressive too.
    const bool progressive = rateWord.endsWith(QLatin1Char('p')) || rateWord == QLatin1String("23.98");
    const QString codec = elementAttribute(document, QStringLiteral("VideoFrame"), QStringLiteral("videoCodec"), false);
    Media::Encoding encoding = xdcamEncoding(codec, rate, progressive);
    // A geometry that came with the encoding is kept, and VideoLayout is asked only when there is
    // none. Width and height must both lie within 1 to 16384, otherwise the geometry stays null.
    if (encoding.geometry().isNull()) {
        const int width =
            elementAttribute(document, QStringLiteral("VideoLayout"), QStringLiteral("pixel"), false).toInt();
        const int height =
            elementAttribute(document, QStringLiteral("VideoLayout"), QStringLiteral("numOfVerticalLine"), false)
                .toInt();
        if (width > 0 && height > 0 && width <= 16384 && height <= 16384)
            encoding.setGeometry(Media::FrameGeometry::fromSize(width, height), false);
    }
    const QString clipName = elementAttribute(document, QStringLiteral("Title"), QStringLiteral("usAscii"), false);
    const QString comment = DeviceXML::elementText(document, QStringLiteral("Description"));

    const int tcFps =
        elementAttribute(document, QStringLiteral("LtcChangeTable"), QStringLiteral("tcFps"), false).toInt();
    const bool halfStep = elementAttribute(document, QStringLiteral("LtcChangeTable"), QStringLiteral("halfStep"),
                                           false) == QLatin1String("true");
    const QString ltc = elementAttribute(document, QStringLiteral("LtcChange"), QStringLiteral("value"), false);
    const Media::Timecode start = startTimecode(ltc, tcFps, halfStep, rate);

    const int duration = elementAttribute(document, QStringLiteral("Duration"), QStringLiteral("value"), false).toInt();
    int channels =
        elementAttribute(document, QStringLiteral("AudioFormat"), QStringLiteral("numOfChannel"), false).toInt();
    // The count drives the loop that appends audio tracks, so it is bounded before use. A count of
    // 64 gives 64 tracks, while 65 gives none and leaves the rest of the clip intact.
    if (channels < 0 || channels > maxXdcamChannels) {
        qWarning() << "XDCAM: ignoring audio channel count" << channels;
        channels = 0;
    }
    const AudioEncoding audioEncoding = xdcamAudioEncoding(
        elementAttribute(document, QStringLiteral("AudioRecPort"), QStringLiteral("audioCodec"), false));
    QDateTime captured;
    // Without a date captured stays null, and info.created is then not set.
    const QString created = elementAttribute(document, QStringLiteral("CreationDate"), QStringLiteral("value"), false);
    if (!created.isEmpty())
        captured = DeviceXML::captureDateTime(created);
    const QString thumbnail = thumbnailFile(clipPath);
    // thumbnailFile does not look for the picture, so its existence is checked here.
    if (!thumbnail.isEmpty() && QFileInfo::exists(thumbnail))
        info.thumbnail = Util::pictureFromFile(thumbnail, Util::shownPictureBox());

    qDebug() << "  clipName:       " << clipName;
    qDebug() << "  comments:       " << comment;
    qDebug() << "  encoding:       " << encoding.internalName();
    qDebug() << "  start:          " << start.toString(0);
    qDebug() << "  frame rate:     " << QStringLiteral("%1/%2").arg(rate.numerator()).arg(rate.denominator());
    qDebug() << "  duration:       " << duration;
    qDebug() << "  audio channels: " << channels;
    qDebug() << "  audio codec:    " << audioEncoding.displayName();
    qDebug() << "  captured:       " << (captured.isNull() ? QStringLiteral("not set") : captured.toString(Qt::ISODate));
    if (!info.thumbnail.isNull())
        qDebug() << "  thumbnail:      " << info.thumbnail.size();

    // Empty texts are not copied, so these fields keep the values of a fresh ClipInfo.
    if (!clipName.isEmpty())
        info.clipName = clipName;
    if (!comment.isEmpty())
        info.comment = comment;
    const QUrl url = QUrl::fromLocalFile(clipPath);
    info.videoTracks.append(Media::VideoTrackInfo(Media::TrackLocation(url, 0), encoding));
    info.rate = rate;
    // A missing or malformed change table leaves the start unknown rather than
    // claiming midnight.
    info.start = start.isValid() ? start.frames() : -1;
    info.duration = duration;
    // Each channel becomes a track of its own, numbered from 0 separately from the video track: 4
    // channels give locations 0 to 3 in the same file.
    for (int i = 0; i < channels; ++i)
        info.audioTracks.append(Media::AudioTrackInfo(Media::TrackLocation(url, i), 1, 48000, std::nullopt,
                                                      audioEncoding, Media::AudioDescriptor()));
    if (!captured.isNull())
        info.created = captured;
    return info;
}

} // namespace XDCam
